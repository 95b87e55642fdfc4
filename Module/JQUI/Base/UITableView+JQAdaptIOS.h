// Table settings that follow the system version.
#pragma once

#include "UIKit/UITableView.h"

// -[UITableView adaptIOS]: from system 11 no estimated heights and no
// automatic content-inset adjustment; from 15 no padding above headers.
void adaptIOS(UITableView& table);
