#pragma once

class QLineEdit;

namespace hb {

// Makes a box hide its text as "*" for every character, whatever the skin's
// style would show (the masked input box and the login's password box).
void usePasswordStars(QLineEdit* box);

} // namespace hb
