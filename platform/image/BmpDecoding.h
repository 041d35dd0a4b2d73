// BMP decoding through Qt Gui's image reader. The image library itself loads
// no toolkit; a program that links this part and calls EnableBmpDecoding()
// once at start reads BMP files too.
#pragma once

namespace orv::image {

void EnableBmpDecoding();

}  // namespace orv::image
