// A hold the whole-program tests put into a load, so that they can change a
// file at a known moment of its load instead of racing it.
//
// When the environment variable QB_TEST_LOAD_HOLD names a hold, every load
// stops after its first block has been read: it sets the event
// "<name>.reached" and waits for the event "<name>.go" (at most a minute, so
// a test that never answers cannot hang the program for good). Both events
// are made by the program and kept open while the variable names them, so
// once the test has set "go" later loads (a reload) pass at once. Without
// the variable a load is not wrapped at all.
#pragma once

#include "app/textfile/TextLoader.h"

#include <memory>

class CHeldFileInput : public ITextFileInput {
public:
    // input itself when no hold is asked for, otherwise input wrapped.
    static std::unique_ptr<ITextFileInput> WrapIfAsked(std::unique_ptr<ITextFileInput> input);

    CHeldFileInput(std::unique_ptr<ITextFileInput> input, void* reached, void* go)
        : input(std::move(input)), reached(reached), go(go) {}

    uint64_t GetSize() override { return input->GetSize(); }
    uint32_t Read(void* data, uint32_t bytes) override;
    CFileStamp GetStamp() override { return input->GetStamp(); }

private:
    std::unique_ptr<ITextFileInput> input;
    void* reached;
    void* go;
    bool held = false;
};
