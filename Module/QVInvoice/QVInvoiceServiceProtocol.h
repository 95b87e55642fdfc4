// How the invoice form answers whoever opened it (the checkout): the object
// registered in QVMediator under "QVInvoiceServiceProtocol" whose class
// answers "invoiceInfoUpdate:" gets the reply dictionary (an
// nlohmann::json object in a std::any). A checkout adopts it with
//   c->addMethod(kQVInvoiceInfoUpdateSelector, &Checkout::invoiceInfoUpdate)
// for a member `void invoiceInfoUpdate(const std::any& info)`.
#pragma once

#include <any>

inline constexpr const char* kQVInvoiceServiceProtocol = "QVInvoiceServiceProtocol";
inline constexpr const char* kQVInvoiceInfoUpdateSelector = "invoiceInfoUpdate:";
using QVInvoiceInfoUpdateSignature = void(const std::any& info);
