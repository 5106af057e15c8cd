// The bucket arrays of the chained hash tables (CStringMapIndex, THashTable):
// each bucket heads a chain of nodes linked through their next member.
#pragma once

#include <cstdint>

namespace tlib {
namespace HashChains {

// n empty buckets.
template <typename Node> Node** NewBuckets(uint32_t n) {
    Node** b = new Node*[n];
    for (uint32_t i = 0; i < n; i++)
        b[i] = nullptr;
    return b;
}

// The nodes of buckets[0, count) relinked into newCount new buckets, visited
// in iteration order so that each chain keeps the order of its nodes;
// hashOf(node) gives a node's hash. The old bucket array is left to the
// caller; on an allocation failure nothing has changed.
template <typename Node, typename HashOf>
Node** Relink(Node** buckets, uint32_t count, uint32_t newCount, HashOf hashOf) {
    Node** fresh = NewBuckets<Node>(newCount);
    Node*** tails;
    try {
        tails = new Node**[newCount];
    } catch (...) {
        delete[] fresh;
        throw;
    }
    for (uint32_t b = 0; b < newCount; b++)
        tails[b] = &fresh[b];
    for (uint32_t b = 0; b < count; b++) {
        Node* p = buckets[b];
        while (p) {
            Node* next = p->next;
            uint32_t nb = hashOf(p) % newCount;
            p->next = nullptr;
            *tails[nb] = p;
            tails[nb] = &p->next;
            p = next;
        }
    }
    delete[] tails;
    return fresh;
}

} // namespace HashChains
} // namespace tlib
