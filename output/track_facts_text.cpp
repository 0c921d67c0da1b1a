/*
 * Builds JSON fragments by joining strings, with small helpers that turn an empty text or an
 * absent number into null.
 */
#include "output/track_facts_text.h"

#include <charconv>
#include <optional>

#include "decode/exact_values.h"

namespace {

std::string JsonTextOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

std::string JsonNumberOrNull(const std::optional<double>& number) { return number ? ProfileNumber(*number) : "null"; }

}  // namespace

std::string ProfileNumber(double number) {
    char text[32];
    // to_chars writes no terminating zero, so the returned end pointer sets the length. The
    // shortest form of a double takes at most 24 characters, which fits.
    return std::string(text, std::to_chars(text, text + sizeof text, number).ptr);
}

// The text starts with a comma, so it must follow at least one member of an open object.
std::string JsonTrackFacts(const TrackFacts& facts) {
    std::string text = ",\"unit\":" + JsonTextOrNull(facts.unit) + ",\"unitDisplay\":" + JsonTextOrNull(facts.display);
    text += ",\"code\":";
    if (facts.code) {
        text += "{\"system\":" + JsonString(facts.code->system) + ",\"code\":" + JsonString(facts.code->code) +
                ",\"display\":" + JsonTextOrNull(facts.code->display) + "}";
    } else {
        text += "null";
    }
    text += ",\"target\":";
    if (facts.HasTarget()) {
        // One limit may be missing: a low of 60 alone gives "low":60,"high":null.
        text += "{\"low\":" + JsonNumberOrNull(facts.targetLow) + ",\"high\":" + JsonNumberOrNull(facts.targetHigh) + "}";
    } else {
        text += "null";
    }
    return text;
}
