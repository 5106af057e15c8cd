#include "app/textfile/SavePump.h"

#include "app/textfile/CStream.h"
#include "framework/Exception.h"

#include <memory>

namespace SavePump {

namespace {

// Counts what passes through the outer ends, for the progress check.
class CCountingSource : public Flow::ISource {
public:
    explicit CCountingSource(Flow::ISource* inner) : inner(inner) {}
    bool HasData() override { return inner->HasData(); }
    bool ReadData(const void** data, uint32_t* bytes) override {
        bool end = inner->ReadData(data, bytes);
        if (!end)
            traffic += *bytes;
        return end;
    }
    bool ReadDataSize(uint32_t bytes, const void** data) override {
        bool end = inner->ReadDataSize(bytes, data);
        if (!end)
            traffic += bytes;
        return end;
    }
    uint64_t traffic = 0;

private:
    Flow::ISource* inner;
};

class CCountingSink : public Flow::ISink {
public:
    explicit CCountingSink(Flow::ISink* inner) : inner(inner) {}
    bool WriteData(const void* data, uint32_t bytes) override {
        traffic += bytes;
        return inner->WriteData(data, bytes);
    }
    uint64_t traffic = 0;

private:
    Flow::ISink* inner;
};

} // namespace

ISaveHandler* Run(const std::vector<ISaveHandler*>& stages, Flow::ISource* text,
                  Flow::ISink* file) {
    int n = static_cast<int>(stages.size());
    if (n == 0)
        return nullptr;
    if (n == 1)
        return stages[0]->Process(text, file) ? stages[0] : nullptr;

    std::vector<std::unique_ptr<wchar_t[]>> buffers;
    std::vector<std::unique_ptr<CStream>> streams;
    for (int i = 0; i < n - 1; i++) {
        buffers.emplace_back(new wchar_t[kStreamUnits]);
        streams.emplace_back(new CStream(buffers.back().get(), kStreamUnits));
    }
    CCountingSource first(text);
    CCountingSink last(file);
    auto sourceOf = [&](int i) -> Flow::ISource* {
        return i == 0 ? static_cast<Flow::ISource*>(&first) : streams[i - 1].get();
    };
    auto sinkOf = [&](int i) -> Flow::ISink* {
        return i == n - 1 ? static_cast<Flow::ISink*>(&last) : streams[i].get();
    };
    auto traffic = [&]() {
        uint64_t t = first.traffic + last.traffic;
        for (auto& s : streams)
            t += s->GetTraffic();
        return t;
    };

    // Steps in a row that moved no unit in or out of a stream and finished
    // no stage. A sweep down the chain and back needs fewer than 2n + 2 of
    // them; a stage that takes its source's block a little at a time gets
    // many more calls before it must have asked for the next block.
    int idle = 0;
    const int idleLimit = 2 * n + 2 + 1000;
    int i = 0, done = -1;
    for (;;) {
        uint64_t before = traffic();
        int doneBefore = done;
        Flow::ISource* source = sourceOf(i);
        // A stage whose output has no room is not run: what it wrote waits
        // downstream first (a write to a stream still holding overflow
        // would fail).
        bool blocked = i < n - 1 && !streams[i]->HasRoom();
        if (!blocked && stages[i]->Process(source, sinkOf(i)))
            return stages[i];
        if (i < n - 1 && !streams[i]->HasRoom()) {
            if (!source->HasData() && done + 1 == i) {
                streams[i]->CheckTextEnd();
                done = i;
            }
            i++;
        } else if (source->HasData()) {
            // run stage i again
        } else if (done + 1 == i) {
            if (i < n - 1)
                streams[i]->CheckTextEnd();
            if (i == n - 1)
                return nullptr;
            done = i;
            i++;
        } else {
            i = done + 1;
        }
        if (traffic() != before || done != doneBefore)
            idle = 0;
        else if (++idle > idleLimit)
            throw fw::Exception("Invalid text format");
    }
}

} // namespace SavePump
