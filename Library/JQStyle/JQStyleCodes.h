// The predefined style codes and font codes (see JQStyleSpec.h for their
// form). kJQStyle14Gray2Regular is "14_gray2_regular", kJQFont16Bold is
// "16_bold".
#pragma once

// Font names of the style calls: the system family and the brand family
// (any name other than "gilroy" means the system family).
inline constexpr const char* kJQFontNameSystem = "system";
// The constant is a pointer, so compare it as text: == between two const char* compares addresses.
inline constexpr const char* kJQFontNameGilroy = "gilroy";

// Style codes.
inline constexpr const char* kJQStyle27WhiteRegular = "27_white_regular";
// Name and value spell the same three parts, here 24, white and bold. The compiler checks neither
// against the other, so change them together.
inline constexpr const char* kJQStyle24WhiteBold = "24_white_bold";
inline constexpr const char* kJQStyle24BlackBold = "24_black_bold";
inline constexpr const char* kJQStyle20BlackBold = "20_black_bold";
inline constexpr const char* kJQStyle20BlackRegular = "20_black_regular";
// Light is rare among these codes: only this one and 14 gray1 use it.
inline constexpr const char* kJQStyle20BlackLight = "20_black_light";
inline constexpr const char* kJQStyle18WhiteRegular = "18_white_regular";
inline constexpr const char* kJQStyle18BlackBold = "18_black_bold";
// The number after gray is no scale of lightness. By palette default gray2 is #7F7F7F, gray3
// #979797, gray4 #C4C4C4 and gray1 #CCCCCC, from dark to light.
inline constexpr const char* kJQStyle16Gray3Bold = "16_gray3_bold";
inline constexpr const char* kJQStyle16RedBold = "16_red_bold";
inline constexpr const char* kJQStyle16WhiteBold = "16_white_bold";
inline constexpr const char* kJQStyle16WhiteRegular = "16_white_regular";
inline constexpr const char* kJQStyle16BlackBold = "16_black_bold";
inline constexpr const char* kJQStyle16BlackRegular = "16_black_regular";
inline constexpr const char* kJQStyle15BlackBold = "15_black_bold";
inline constexpr const char* kJQStyle15BlackRegular = "15_black_regular";
inline constexpr const char* kJQStyle14Gray1Light = "14_gray1_light";
inline constexpr const char* kJQStyle14Gray2Bold = "14_gray2_bold";
inline constexpr const char* kJQStyle14Gray2Regular = "14_gray2_regular";
inline constexpr const char* kJQStyle14Gray3Regular = "14_gray3_regular";
inline constexpr const char* kJQStyle14RedBold = "14_red_bold";
inline constexpr const char* kJQStyle14RedRegular = "14_red_regular";
inline constexpr const char* kJQStyle14WhiteBold = "14_white_bold";
inline constexpr const char* kJQStyle14WhiteRegular = "14_white_regular";
inline constexpr const char* kJQStyle14BlackBold = "14_black_bold";
inline constexpr const char* kJQStyle14BlackRegular = "14_black_regular";
// Medium exists as a style code only in black, at sizes 14 and 12.
inline constexpr const char* kJQStyle14BlackMedium = "14_black_medium";
inline constexpr const char* kJQStyle12Gray1Regular = "12_gray1_regular";
inline constexpr const char* kJQStyle12Gray2Bold = "12_gray2_bold";
inline constexpr const char* kJQStyle12Gray2Regular = "12_gray2_regular";
inline constexpr const char* kJQStyle12RedBold = "12_red_bold";
inline constexpr const char* kJQStyle12RedRegular = "12_red_regular";
inline constexpr const char* kJQStyle12WhiteBold = "12_white_bold";
inline constexpr const char* kJQStyle12WhiteRegular = "12_white_regular";
inline constexpr const char* kJQStyle12BlackBold = "12_black_bold";
inline constexpr const char* kJQStyle12BlackRegular = "12_black_regular";
inline constexpr const char* kJQStyle12BlackMedium = "12_black_medium";
// Plain gray is a palette entry of its own, #BBBBBB by default, and not short for gray1.
inline constexpr const char* kJQStyle12GrayRegular = "12_gray_regular";
inline constexpr const char* kJQStyle12BlueRegular = "12_blue_regular";
inline constexpr const char* kJQStyle11RedRegular = "11_red_regular";
// This is the palette's gold, #C5A866 by default. The separate gold1 entry cannot be named in a
// code.
inline constexpr const char* kJQStyle11GoldRegular = "11_gold_regular";
// Size 11 has style codes only; there is no matching font code below, and the same holds for 24
// and 27.
inline constexpr const char* kJQStyle11BlackRegular = "11_black_regular";
inline constexpr const char* kJQStyle10Gray2Regular = "10_gray2_regular";
inline constexpr const char* kJQStyle10RedRegular = "10_red_regular";

// Font codes.
inline constexpr const char* kJQFont20Bold = "20_bold";
// Font codes have two parts and no colour, so "18_bold" fixes size and weight while the colour is
// set separately.
inline constexpr const char* kJQFont18Bold = "18_bold";
inline constexpr const char* kJQFont18Regular = "18_regular";
inline constexpr const char* kJQFont16Bold = "16_bold";
inline constexpr const char* kJQFont16Regular = "16_regular";
// Has no style code counterpart: the predefined 16 styles are bold or regular.
inline constexpr const char* kJQFont16Medium = "16_medium";
// The only font code at size 15, although the styles also offer 15 in bold.
inline constexpr const char* kJQFont15Regular = "15_regular";
inline constexpr const char* kJQFont14Bold = "14_bold";
inline constexpr const char* kJQFont14Regular = "14_regular";
inline constexpr const char* kJQFont14Medium = "14_medium";
// Likewise the only one at 12, where the styles add bold and medium.
inline constexpr const char* kJQFont12Regular = "12_regular";
// The reverse case: at size 10 the styles are regular only.
inline constexpr const char* kJQFont10Bold = "10_bold";
inline constexpr const char* kJQFont10Regular = "10_regular";
