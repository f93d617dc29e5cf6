#include "shell/Screens.h"

namespace tz {

void populate_rPhotoMenu(World&) {}
void populate_rPhoto(World&) {}
void populate_rEnterName(World&) {}

}  // namespace tz
