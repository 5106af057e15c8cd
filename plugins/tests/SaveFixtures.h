// Memory streams for the save-stage tests: a source that hands out its text
// in blocks and a sink that reports full after a given number of bytes.
#pragma once

#include "base/ISink.h"
#include "base/ISource.h"

#include <cstdint>
#include <string>

class TestSource : public Flow::ISource {
public:
    explicit TestSource(std::wstring text, size_t block = 64) : text(text), block(block) {}
    bool HasData() override { return position < text.size(); }
    bool ReadData(const void** data, uint32_t* bytes) override {
        if (position >= text.size())
            return true;
        size_t n = std::min(block, text.size() - position);
        *data = text.data() + position;
        *bytes = static_cast<uint32_t>(n * 2);
        position += n;
        return false;
    }
    bool ReadDataSize(uint32_t, const void**) override { return true; }

private:
    std::wstring text;
    size_t block;
    size_t position = 0;
};

class TestSink : public Flow::ISink {
public:
    explicit TestSink(size_t capacity = SIZE_MAX) : capacity(capacity) {}
    bool WriteData(const void* data, uint32_t bytes) override {
        if (full)
            writesAfterFull++;
        written.append(static_cast<const wchar_t*>(data), bytes / 2);
        taken += bytes;
        full = taken >= capacity;
        return full;
    }
    void Drain() {
        taken = 0;
        full = false;
    }

    std::wstring written;
    int writesAfterFull = 0;

private:
    size_t capacity;
    size_t taken = 0;
    bool full = false;
};
