// Names and notes in many scripts, as people write them: last name, first
// name, note. Shared by the tests of every round trip.
#pragma once

namespace vantry::testing {

inline constexpr const char* kNamesInScripts[][3] = {
    {"Wałęsa", "Łucja", "Zażółć gęślą jaźń"},
    {"Dvořák", "Antonín", "Příliš žluťoučký kůň"},
    {"Öztürk", "Çağrı", "Şişli, İstanbul"},
    {"Παπαδόπουλος", "Σοφία", "Καλημέρα κόσμε"},
    {"Иванов", "Пётр", "Съешь же ещё этих мягких французских булок"},
    {"כהן", "דוד", "שלום עולם"},
    {"عبد الله", "محمد", "مرحبا بالعالم"},
    {"王", "小明", "你好，世界"},
    {"山田", "太郎", "こんにちは、世界"},
    {"김", "민준", "안녕하세요 세계"},
    {"Smile", "Ana", "😀 party 🎉 e\u0301 combining \u0915\u094D\u0937"},
};

}  // namespace vantry::testing
