// A list of pictures of one size, from the pictures built into the library.
#pragma once

#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/rtl/Lists.h"

class QImage;

namespace ui {

// Its pictures are named by file name: Images.Strings = ('floppy16.xpm' ...).
class TImageList : public classes::TComponent {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TImageList(classes::TComponent* AOwner);
    ~TImageList() override;

    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    void SetWidth(int v) { FWidth = v; }
    void SetHeight(int v) { FHeight = v; }
    rtl::TStrings& Images() { return FNames; }

    int Count() const noexcept;
    // Raises rtl::EListError for an index outside the list.
    const QImage& Picture(int index) const;

private:
    void Reload();

    int FWidth = 16;
    int FHeight = 16;
    rtl::TStrings FNames;
    std::vector<QImage> FImages;
};

}  // namespace ui
