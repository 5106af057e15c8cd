// QPlugin::CSaveHandlerInfo: one save handler of the save in progress with
// the reader and writer it works through. The four stream objects are made
// at the handler's first save event; readers and writers are freed before
// the wrappers they point to.
#pragma once

#include "plugin-sdk/CSinkWrapper.h"
#include "plugin-sdk/CSourceWrapper.h"
#include "plugin-sdk/ISaveHandler.h"

#include <memory>

namespace QPlugin {

struct CSaveHandlerInfo {
    explicit CSaveHandlerInfo(ISaveHandler* handler) : handler(handler) {}
    CSaveHandlerInfo(CSaveHandlerInfo&&) = default;
    CSaveHandlerInfo& operator=(CSaveHandlerInfo&&) = default;
    ~CSaveHandlerInfo() {
        handler.reset();
        reader.reset();
        writer.reset();
        source.reset();
        sink.reset();
    }

    std::unique_ptr<ISaveHandler> handler;
    std::unique_ptr<CSourceWrapper> source;
    std::unique_ptr<CSinkWrapper> sink;
    std::unique_ptr<Flow::CTextReader> reader;
    std::unique_ptr<Flow::CWriter> writer;
};

} // namespace QPlugin
