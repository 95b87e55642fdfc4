// The rows of the personal-information page: the avatar row and the
// caption-and-value rows.
#pragma once

#include <optional>
#include <string>

class QVUserInfoItemModel {
public:
    virtual ~QVUserInfoItemModel() = default;
};

class QVUserInfoAvatarItemModel : public QVUserInfoItemModel {
public:
    std::optional<std::string> avatarUrl;
};

class QVUserInfoCommonItemModel : public QVUserInfoItemModel {
public:
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    // Draw the thin line at the bottom of the row.
    bool haveSeperatedLineView = false;
    bool isHaveSeperatedLineView() const { return haveSeperatedLineView; }
};
