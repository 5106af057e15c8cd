// The kit's test plug-in: a CPlugin and CDocument whose events are recorded
// in a log and whose behaviour the tests choose by item name.
#pragma once

#include "plugin-sdk/QPlugin.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct TestScript {
    std::mutex lock;
    std::vector<std::wstring> log;
    int handlersToAdd = 0;
    bool throwInCreate = false;
    std::atomic<int> documentsAlive{0};
    std::atomic<int> handlersAlive{0};
    std::atomic<int> operationsAlive{0};
    std::atomic<unsigned long> documentDestroyedOn{0};

    void Add(const std::wstring& entry) {
        std::lock_guard<std::mutex> guard(lock);
        log.push_back(entry);
    }
    void Reset() {
        std::lock_guard<std::mutex> guard(lock);
        log.clear();
        handlersToAdd = 0;
        throwInCreate = false;
    }
};

TestScript& Script();

// A background operation that runs the given function.
class TestOperation : public QPlugin::IBackgroundOperation {
public:
    typedef std::function<void(HANDLE, QPlugin::CQBEditorAsync*, QPlugin::CQBDocumentAsync*)> Work;
    explicit TestOperation(Work work) : work(std::move(work)) { Script().operationsAlive++; }
    ~TestOperation() override { Script().operationsAlive--; }
    void Run(HANDLE interrupt, QPlugin::CQBEditorAsync* editor,
             QPlugin::CQBDocumentAsync* document) override {
        work(interrupt, editor, document);
    }

private:
    Work work;
};

// Copies the text with ASCII letters upper-cased; stops when a write
// reports full.
class UpperCaseHandler : public QPlugin::ISaveHandler {
public:
    UpperCaseHandler() { Script().handlersAlive++; }
    ~UpperCaseHandler() override { Script().handlersAlive--; }
    void Process(Flow::CTextReader* reader, Flow::CWriter* writer) override;
};
