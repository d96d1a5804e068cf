/*
 * Keeps a list of equally sized pictures in step with a list of file names. A change to the names
 * decodes them all anew; a change of width or height alone does not, so the size has to be set
 * before the names.
 */
#include "platform/ui/ImgList.h"

#include "platform/ui/QtBridge.h"

namespace ui {

DEFINE_COMPONENT_CLASS(TImageList, classes::TComponent, b) {
    b.Integer("Width", &TImageList::SetWidth)
        .Integer("Height", &TImageList::SetHeight)
        .Strings("Images.Strings", &TImageList::Images);
}

TImageList::TImageList(classes::TComponent* AOwner) : classes::TComponent(AOwner) {
    FNames.OnChange = [this] { Reload(); };
}

// Defined here because destroying the vector needs the complete QImage, which the header only
// declares.
TImageList::~TImageList() = default;

int TImageList::Count() const noexcept { return static_cast<int>(FImages.size()); }

void TImageList::Reload() {
    // Filled apart, so a picture that fails to load leaves the previous ones in place.
    std::vector<QImage> images;
    for (const std::string& name : FNames.Lines()) {
        QImage image = LoadPicture(name);
        if (image.width() != FWidth || image.height() != FHeight)
            image = image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        images.push_back(std::move(image));
    }
    FImages = std::move(images);
}

const QImage& TImageList::Picture(int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    return FImages[static_cast<std::size_t>(index)];
}

}  // namespace ui
