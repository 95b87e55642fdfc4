// Row models that are not server records: a boxed dictionary (the title and
// content of an information row) and a boxed text (the information card's
// head row), and the binding every order cell answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

class QVOrderRowDictionary : public NSObject {
    OBJC_CLASS(QVOrderRowDictionary, NSObject)
public:
    QVOrderRowDictionary() = default;
    explicit QVOrderRowDictionary(nlohmann::json v) : value(std::move(v)) {}
    nlohmann::json value = nlohmann::json::object();
};

class QVOrderRowText : public NSObject {
    OBJC_CLASS(QVOrderRowText, NSObject)
public:
    QVOrderRowText() = default;
    explicit QVOrderRowText(std::string t) : text(std::move(t)) {}
    std::string text;
};

// -customCell:withData: of the order cells: the cell itself and the row's model.
class QVOrderCellBinding {
public:
    virtual ~QVOrderCellBinding() = default;
    virtual void customCellWithData(const id& cell, const id& data) = 0;
};

// "%02d:%02d:%02d" of hours (not limited to two digits), minutes and seconds.
std::string QVOrderRemainTimeText(int64_t seconds);
// Font size designed for a 375-point screen: smaller on narrower screens, never larger.
double QVOrderScaledFontSize(double size);
// An identity number as shown: kept as it is when the server masked it
// (it holds a '*'); otherwise all but its first three and last four
// characters become '*' (all but the last one for short numbers).
std::string QVOrderMaskedIdNumber(const std::string& idNumber);
