/*
 * Shows a copy of a picture box's photo in a larger, unstretched box with the same read-only
 * setting, and writes each edit back into the box it was opened from.
 */
#include "vehicles/image_fr.h"

#include "widgets/photobox.h"

#include <QVBoxLayout>

namespace hb {

Timage_form::Timage_form(PhotoBox* bound, QWidget* parent) : ModalDialog(parent), bound_(bound)
{
    setObjectName(QStringLiteral("Timage_form"));
    setWindowTitle(QStringLiteral("查看图片"));
    resize(648, 507);

    cxDBImage1 = new PhotoBox(this);
    cxDBImage1->setObjectName(QStringLiteral("cxDBImage1"));
    cxDBImage1->setStretch(false);
    cxDBImage1->setPicture(bound_->picture());
    cxDBImage1->setReadOnly(bound_->isReadOnly());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxDBImage1);

    connect(cxDBImage1, &PhotoBox::edited, this, &Timage_form::pictureEdited);
}

void Timage_form::pictureEdited()
{
    // The same change as if it had been made in the box itself.
    bound_->setPicture(cxDBImage1->picture());
    // Emitting the bound box's edited signal lets its window register the pending change.
    emit bound_->edited();
}

} // namespace hb
