// Every caption of the two forms shows whole in the fonts of this machine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "forms/FormsFixture.h"
#include "forms/UDataF.h"
#include "forms/UWynikF.h"
#include "ui/TextExtent.h"

using testing_ui::TextExtent;

namespace {

// Each label is as wide and tall as its text and lies inside its parent.
int ExpectLabelsShowTheirText(QWidget* form) {
    const auto labels = form->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        const std::string name = label->objectName().toStdString();
        const QSizeF need = TextExtent(label);
        EXPECT_GE(label->width(), need.width()) << name << ": " << label->text().toStdString();
        EXPECT_GE(label->height(), need.height()) << name;
        EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << name;
    }
    return static_cast<int>(labels.size());
}

TEST(Labels, EveryLabelOfBothFormsFitsItsTextInItsFont) {
    testing_forms::DMBase();
    TDataF dialog(nullptr);
    TWynikF window(nullptr);
    const int count = ExpectLabelsShowTheirText(dialog.Widget()) + ExpectLabelsShowTheirText(window.Widget());
    EXPECT_EQ(count, 3) << "Label1, Label2 and Label3 of the dialog";
    // As the user sees it: shown, its style applied.
    dialog.Widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
    dialog.Widget()->show();
    QApplication::processEvents();
    EXPECT_EQ(ExpectLabelsShowTheirText(dialog.Widget()), 3);
    dialog.Widget()->hide();
}

}  // namespace
