#include "views/frame/PageOfFrame.h"
#include "views/frame/ShowsPage.h"
