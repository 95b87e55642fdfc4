// One section of a shop table: its title and its rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQStaticTableViewCellData.h"

struct QVShopTableViewSectionData {
    std::string sectionTitle;
    std::vector<std::shared_ptr<JQStaticTableViewCellData>> sectionCellDatas;
};
