// The save of a document's text into its file.
//
// The save state comes from CSavePipeline::BeginSave and is held in its
// scope for the whole save. The text is pumped through the save handlers
// into a CAtomicFile in the target's folder, which replaces the target only
// once the new file is complete, flushed and closed; every failure before
// that (a plug-in stage, a character the encoding cannot hold, a full disk,
// a failed flush, close or replace, an exception of any type) deletes the
// temporary file and leaves the original byte for byte as it was.
//
// Where the replacement is impossible but writing into the file works, the
// save still succeeds: a target held open by another program without delete
// sharing, or a writable file in a folder where no new file can be created
// (the temporary file is then made in the user's temporary folder). The
// finished temporary file is copied into the target in place: first what
// lies beyond the old end, which touches no old byte (a failure there, such
// as a full disk, cuts the file back and leaves it as it was), then the
// rest. Only a failure after the first step can leave the target partly
// written, and then the temporary file is kept and the failure box names
// it.
//
// The file written is the one the path opens, where it lives: through a
// symbolic link, the file at the end of the chain, in its own folder; a
// file with several names (hard links) is written in place so that every
// name shows the new text (see CAtomicFile). A save that finds its file's
// name opening another file stops and leaves that file alone; so does one
// whose file has gone while a name that differs from it only in letter case
// answers to it (a case-sensitive folder under Wine, where the exact name
// cannot be made beside the other).
//
// Boxes: "Failed to save document: \"<path>\" is a pipe, not a file." (a
// folder, a device) before anything begins when the path is no file (see
// PathKind.h); "Failed to save document: Unable to create file." when no
// temporary file can be made; "Failed to save document: \"<file>\" now
// names another file, which was left as it is." for a name taken by another
// file; "Failed to save document: \"<file>\" cannot be created beside
// \"<look-alike>\", whose name differs only in letter case; that file was
// left as it is." where only a look-alike answers, and where several do
// "... beside \"<one>\", \"<two>\" and \"<three>\", whose names differ only
// in letter case; those files were left as they are." (see
// LookAlikeRefusal); a refusal while the handlers are collected with its
// own text; every other failure "Failed to save document.", followed by a
// line with the system's text for the error of the file call that failed (a
// write that took only part of its bytes counts as a full disk), when one
// did.
#pragma once

#include "app/textfile/CSavePipeline.h"
#include "base/IFileApi.h"
#include "base/ISource.h"
#include "base/TString.h"

#include <functional>
#include <string>
#include <vector>

// The failure box, owned by the document window and captioned with the
// application's title.
class ISaveFailureBox {
public:
    virtual ~ISaveFailureBox() = default;
    virtual void ShowSaveFailure(const std::string& text) = 0;
};

struct SDocumentSave {
    CSavePipeline* pipeline = nullptr;
    ISaveDocument* document = nullptr;
    SSaveFormat format;
    tlib::TString path;
    // The editor's text; read from its start.
    Flow::ISource* text = nullptr;
    ISaveFailureBox* box = nullptr;
    // The file calls (null: the current ones) and the folder for a
    // temporary file when the target's folder refuses one (empty: the
    // user's temporary folder).
    Codex::IFileApi* api = nullptr;
    tlib::TString fallbackFolder;
    // Called once the file is complete and in place, before the save state
    // ends (which may close the document): marks the text saved.
    std::function<void()> written;
};

// Returns true when the file was written. Throws only "Document already
// saving" (a save already runs; nothing was touched).
bool SaveDocumentFile(const SDocumentSave& save);

// The box for a save refused because the name's own file is gone and only
// the files lookAlikes (one or more) answer to target: it names them all,
// in ordinal order.
std::string LookAlikeRefusal(const tlib::TString& target, std::vector<tlib::TString> lookAlikes);

// The user's temporary folder with its final separator.
tlib::TString UserTemporaryFolder();
