// One stage of the save pipeline. The plug-ins' save handlers and the
// text-format filter (the last stage, which writes the file) implement it;
// the save owns its handlers and deletes them through this interface. It
// lives with the plug-in host, whose handlers it names, so that the host
// never reaches into the application: the application's save pipeline
// includes it from here.
#pragma once

#include "base/ISink.h"
#include "base/ISource.h"

class CPluginInstance;

class ISaveHandler {
public:
    virtual ~ISaveHandler() = default;
    // The owning plug-in; null for the text-format filter.
    virtual CPluginInstance* GetPlugin() = 0;
    // The save ended, failed or not. Returns true when the handler failed.
    virtual bool End(bool failed) = 0;
    // Converts what the source holds now into the sink. Returns true when
    // the handler failed.
    virtual bool Process(Flow::ISource* source, Flow::ISink* sink) = 0;
};
