#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/ui/Controls.h"
#include "platform/ui/QtBridge.h"

namespace ui {

DEFINE_COMPONENT_CLASS(TSaveDialog, classes::TComponent, b) {
    b.String("DefaultExt", &TSaveDialog::SetDefaultExt)
        .String("Filter", &TSaveDialog::SetFilter)
        .Integer("FilterIndex", &TSaveDialog::SetFilterIndex)
        .String("FileName", &TSaveDialog::SetFileName)
        .String("Title", &TSaveDialog::SetTitle)
        .String("InitialDir", &TSaveDialog::SetInitialDir)
        .Set("Options",
             {{"ofReadOnly", ofReadOnly}, {"ofOverwritePrompt", ofOverwritePrompt}, {"ofHideReadOnly", ofHideReadOnly},
              {"ofNoChangeDir", ofNoChangeDir}, {"ofShowHelp", ofShowHelp}, {"ofNoValidate", ofNoValidate},
              {"ofAllowMultiSelect", ofAllowMultiSelect}, {"ofExtensionDifferent", ofExtensionDifferent},
              {"ofPathMustExist", ofPathMustExist}, {"ofFileMustExist", ofFileMustExist},
              {"ofCreatePrompt", ofCreatePrompt}, {"ofShareAware", ofShareAware},
              {"ofNoReadOnlyReturn", ofNoReadOnlyReturn}, {"ofNoTestFileCreate", ofNoTestFileCreate},
              {"ofNoNetworkButton", ofNoNetworkButton}, {"ofNoLongNames", ofNoLongNames},
              {"ofOldStyleDialog", ofOldStyleDialog}, {"ofNoDereferenceLinks", ofNoDereferenceLinks},
              {"ofEnableIncludeNotify", ofEnableIncludeNotify}, {"ofEnableSizing", ofEnableSizing}},
             &TSaveDialog::SetOptions);
}

TSaveDialog::TSaveDialog(classes::TComponent* AOwner) : classes::TComponent(AOwner) {}

namespace {

// "Text files|*.txt|All files|*.*" as Qt's "Text files (*.txt)" entries.
// "*.*" names every file, with a dot in its name or not, as "*" does in Qt.
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'));
        for (QString& p : patterns)
            if (p.trimmed() == QLatin1String("*.*")) p = QStringLiteral("*");
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

}  // namespace

bool TSaveDialog::Execute() {
    EnsureApplication();
    QFileDialog dialog(nullptr);
    dialog.setObjectName(ToQt(Name()));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if ((FOptions & ofOverwritePrompt) == 0) options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    dialog.setSizeGripEnabled((FOptions & ofEnableSizing) != 0);
    if (!FTitle.empty()) dialog.setWindowTitle(ToQt(FTitle));
    const QStringList filters = NameFilters(FFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = FFilterIndex >= 1 && FFilterIndex <= filters.size() ? FFilterIndex - 1 : 0;
        dialog.selectNameFilter(filters[index]);
    }
    if (!FDefaultExt.empty()) dialog.setDefaultSuffix(ToQt(FDefaultExt));
    if (!FInitialDir.empty()) dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(FInitialDir)));
    if (!FFileName.empty()) dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(FFileName)));

    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    QString file = files.first();
    if (!FDefaultExt.empty() && QFileInfo(file).suffix().isEmpty()) file += QLatin1Char('.') + ToQt(FDefaultExt);
    FFileName = QFile::encodeName(file).toStdString();
    return true;
}

}  // namespace ui
