// What the result window needs around it: the data module's image list; and
// the places of a form's components as its layout stores them.
#pragma once

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/ui/ImgList.h"

// Rectangles in failure messages as left, top, width x height.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.left() << ", " << r.top() << ", " << r.width() << " x " << r.height();
}

namespace testing_forms {

// A data module named DMBase with the image list the window's action list
// refers to; it lives as long as the test program.
inline classes::TDataModule* DMBase() {
    static std::unique_ptr<classes::TDataModule> dm = [] {
        auto m = std::make_unique<classes::TDataModule>(nullptr);
        classes::ReadComponentText(m.get(), "DMBase test layout", R"(
object DMBase: TDataModule
  object ImageList: TImageList
    Width = 16
    Height = 16
    Images.Strings = (
      'floppy16.xpm'
      'printer16.xpm')
  end
end
)");
        return m;
    }();
    return dm.get();
}

struct TLayoutPlace {
    std::string Name;
    QRect Geometry;
    bool SizesItself;  // a label that takes its caption's size
};

// Each component of a built-in layout that stores Left, Top, Width and
// Height, with those four numbers as the layout holds them.
inline std::vector<TLayoutPlace> LayoutPlaces(const std::string& resource) {
    std::istringstream text{std::string(classes::GetResource(resource))};
    struct TOpen {
        std::string Name;
        std::map<std::string, int> Numbers;
        bool SizesItself;
    };
    std::vector<TOpen> open;
    std::vector<TLayoutPlace> places;
    for (std::string line; std::getline(text, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line = line.substr(first);
        if (line.rfind("object ", 0) == 0) {
            const std::size_t colon = line.find(':');
            const bool label = line.compare(colon, std::string::npos, ": TLabel") == 0;
            open.push_back({line.substr(7, colon - 7), {}, label});
        } else if (line == "end" && !open.empty()) {
            const auto& n = open.back().Numbers;
            if (n.count("Left") && n.count("Top") && n.count("Width") && n.count("Height"))
                places.push_back({open.back().Name, QRect(n.at("Left"), n.at("Top"), n.at("Width"), n.at("Height")),
                                  open.back().SizesItself});
            open.pop_back();
        } else if (!open.empty()) {
            if (line == "AutoSize = False") open.back().SizesItself = false;
            for (const char* key : {"Left", "Top", "Width", "Height"})
                if (line.rfind(std::string(key) + " = ", 0) == 0)
                    open.back().Numbers[key] = std::stoi(line.substr(std::string(key).size() + 3));
        }
    }
    return places;
}

// Every component of the layout stands where the layout puts it; a label
// keeps its place and takes its caption's size. COUNT is how many the
// layout places.
inline void ExpectLayoutPlaces(QWidget* form, const std::string& resource, std::size_t count) {
    const auto stored = LayoutPlaces(resource);
    EXPECT_EQ(stored.size(), count) << resource;
    for (const auto& p : stored) {
        const QWidget* c = form->findChild<QWidget*>(QString::fromStdString(p.Name));
        if (c == nullptr) {
            ADD_FAILURE() << p.Name << " of " << resource << " has no widget";
        } else if (p.SizesItself) {
            EXPECT_EQ(c->pos(), p.Geometry.topLeft()) << p.Name;
        } else {
            EXPECT_EQ(c->geometry(), p.Geometry) << p.Name;
        }
    }
}

}  // namespace testing_forms
