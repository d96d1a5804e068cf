// The save-file dialog.
#pragma once

#include <string>

#include "platform/classes/Classes.h"

namespace ui {

enum TOpenOption : unsigned {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4,
    ofNoValidate = 1u << 5,
    ofAllowMultiSelect = 1u << 6,
    ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8,
    ofFileMustExist = 1u << 9,
    ofCreatePrompt = 1u << 10,
    ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12,
    ofNoTestFileCreate = 1u << 13,
    ofNoNetworkButton = 1u << 14,
    ofNoLongNames = 1u << 15,
    ofOldStyleDialog = 1u << 16,
    ofNoDereferenceLinks = 1u << 17,
    ofEnableIncludeNotify = 1u << 18,
    ofEnableSizing = 1u << 19,
};

// Asks for the name of a file to write. The dialog's objectName is the
// component's name. FileName is the path as the file system spells it.
class TSaveDialog : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TSaveDialog(classes::TComponent* AOwner);

    const std::string& DefaultExt() const noexcept { return FDefaultExt; }
    void SetDefaultExt(const std::string& v) { FDefaultExt = v; }
    // "Description|pattern|Description|pattern..."
    const std::string& Filter() const noexcept { return FFilter; }
    void SetFilter(const std::string& v) { FFilter = v; }
    // 1 for the first entry of the filter.
    void SetFilterIndex(int v) { FFilterIndex = v; }
    unsigned Options() const noexcept { return FOptions; }
    void SetOptions(unsigned v) { FOptions = v; }
    const std::string& FileName() const noexcept { return FFileName; }
    void SetFileName(const std::string& v) { FFileName = v; }
    void SetTitle(const std::string& v) { FTitle = v; }
    void SetInitialDir(const std::string& v) { FInitialDir = v; }

    // Runs the dialog application-modally; false when the user cancels it.
    // A name without an extension gets "." + DefaultExt.
    bool Execute();

private:
    std::string FDefaultExt;
    std::string FFilter;
    int FFilterIndex = 1;
    unsigned FOptions = ofHideReadOnly | ofEnableSizing;
    std::string FFileName;
    std::string FTitle;
    std::string FInitialDir;
};

}  // namespace ui
