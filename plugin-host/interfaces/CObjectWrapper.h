// The host objects of interface 0.3 as a plug-in's object table holds them:
// the entry (SObjectInfo) and the wrappers that tie an entry to a host
// object. Holders leave their object alone; the file-sink wrapper owns and
// frees its sink (closing it quietly when the plug-in left it open).
#pragma once

#include "base/IFileSink.h"
#include "base/ISink.h"
#include "base/ISource.h"

#include <cstdint>

enum EObjectType : uint32_t {
    otPlugin = 0,
    otDocument = 1,
    otSource = 2,
    otSink = 3,
    otFileSink = 5,
};

class CObjectWrapper {
public:
    virtual ~CObjectWrapper() = default;
};

template <class T> class CGenericObjectHolder : public CObjectWrapper {
public:
    explicit CGenericObjectHolder(T* object) : object(object) {}
    T* object;
};
using CSourceObjectHolder = CGenericObjectHolder<Flow::ISource>;
using CSinkObjectHolder = CGenericObjectHolder<Flow::ISink>;

template <class T> class CGenericObjectWrapper : public CObjectWrapper {
public:
    explicit CGenericObjectWrapper(T* object) : object(object) {}
    ~CGenericObjectWrapper() override { delete object; }
    CGenericObjectWrapper(const CGenericObjectWrapper&) = delete;
    CGenericObjectWrapper& operator=(const CGenericObjectWrapper&) = delete;
    T* object;
};
using CFileSinkObjectWrapper = CGenericObjectWrapper<Codex::IFileSink>;

struct SObjectInfo {
    uint32_t type;
    bool deletable;
    bool bound;
    uint32_t documentKey;    // all bits set when not bound
    CObjectWrapper* wrapper; // owned by the entry; may be null
};
