#include "app/store/modMain.h"

namespace modMain {

std::string sDatabasePath;
long lCurrentSiteID = 0;

}  // namespace modMain
