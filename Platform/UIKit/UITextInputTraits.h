// What a text input asks of the keyboard: its layout, return key and
// corrections.
#pragma once

enum class UIKeyboardType {
    Default = 0, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress,
    DecimalPad, Twitter, WebSearch, ASCIICapableNumberPad,
};
enum class UIReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall, Continue };
enum class UITextAutocorrectionType { Default = 0, No = 1, Yes = 2 };
enum class UITextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
