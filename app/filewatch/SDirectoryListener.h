// The listener's record of one watched folder. It is allocated once, held by
// pointer and never copied: the kernel writes into its buffer and OVERLAPPED
// while a read is pending. Internal to the listener's sources.
#pragma once

#include "app/filewatch/CFileChangeListener.h"

struct CFileChangeListener::SDirectoryListener {
    // Large enough that a burst in a busy folder rarely overflows it; the
    // kernel refuses more than 64 KiB over the network.
    static constexpr DWORD BufferSize = 65536;

    // The folder key: the folder part of the registered paths, upper-cased.
    tlib::TString path;
    // The folder as first registered, in its own letter case; opened again
    // when a folder whose watch failed gets a new registration.
    tlib::TString openPath;
    // Registrations by upper-cased file name.
    tlib::TStringMap<tlib::TArray<SFileListener>> files;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Manual reset, signalled by the completion of the read.
    HANDLE event = nullptr;
    // In the wait list: a read is running or has completed unserved.
    bool watching = false;
    // A read was started and its result not yet fetched.
    bool readPending = false;
    OVERLAPPED overlapped = {};
    alignas(8) unsigned char buffer[BufferSize];
};
