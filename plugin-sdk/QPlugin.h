// The plug-in development kit for interface 0.3: everything a plug-in needs.
//
// A plug-in supplies three things:
// - a class CPlugin derived from QPlugin::CQPlugin whose CreateDocument
//   returns a new document object;
// - a class CDocument derived from QPlugin::CQDocument overriding the events
//   it handles (menu clicks, check and radio items, reload, save handlers);
// - the factory CreatePlugin (application), which returns a new CPlugin.
// The kit implements the six exports, keeps one document object per host
// document, adapts the host's save events to QPlugin::ISaveHandler, and
// reports every CQException or tlib::TException to the host, which then
// disables the plug-in. A plug-in links the kit whole (its exports live
// there), its own copy of the base library and the shared C++ runtime.
#pragma once

#include "plugin-sdk/CObject.h"
#include "plugin-sdk/CQBDocument.h"
#include "plugin-sdk/CQBDocumentAsync.h"
#include "plugin-sdk/CQBEditor.h"
#include "plugin-sdk/CQBEditorAsync.h"
#include "plugin-sdk/CQBWindow.h"
#include "plugin-sdk/CQDocument.h"
#include "plugin-sdk/CQException.h"
#include "plugin-sdk/CQPlugin.h"
#include "plugin-sdk/IBackgroundOperation.h"
#include "plugin-sdk/ISaveHandler.h"
