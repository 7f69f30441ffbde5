#pragma once
// The "--search designed|strong" option of the commands that search or play: the rules of
// every engine the command builds, the designed ones unless it is given.

#include "search/SearchProfile.h"
#include "tools/ToolArguments.h"

namespace qev {

void addSearchProfileOption(ToolArguments& arguments, SearchProfile& profile);

}  // namespace qev
