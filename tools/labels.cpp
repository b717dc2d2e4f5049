// The style text that the dump writes for a style the engine shows as the elevated register.
#include "labels.h"

namespace thes::tools {

// "high language", a text that no label names.
const std::string_view kElevatedStyleText = "\xEC\xF9\xE5\xEF \xE2\xE1\xE5\xE4\xE4";

} // namespace thes::tools
