// What the result window needs around it: the data module's image list.
#pragma once

#include <memory>
#include <string>

#include "platform/classes/Classes.h"
#include "platform/ui/ImgList.h"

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

}  // namespace testing_forms
