#pragma once
#include "widgets/modaldialog.h"

namespace hb {

class PhotoBox;

// The picture viewer: one photo of the record large, not stretched. It works
// on the picture box it was opened from, so a picture loaded or removed here
// is a pending change of that box's window, saved (or dropped) with it.
class Timage_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Timage_form(PhotoBox* bound, QWidget* parent = nullptr);

    PhotoBox* cxDBImage1;

private:
    void pictureEdited();

    PhotoBox* bound_;
};

} // namespace hb
