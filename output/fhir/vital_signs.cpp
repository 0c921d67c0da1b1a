#include "output/fhir/vital_signs.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 13> kVitalSignCodes = {
    "85353-1",  // vital signs panel
    "9279-1",   // respiratory rate
    "8867-4",   // heart rate
    "2708-6",   // oxygen saturation in arterial blood
    "8310-5",   // body temperature
    "8302-2",   // body height
    "9843-4",   // head circumference
    "29463-7",  // body weight
    "39156-5",  // body mass index
    "85354-9",  // blood pressure panel
    "8480-6",   // systolic blood pressure
    "8462-4",   // diastolic blood pressure
    "8478-0",   // mean blood pressure
};

}  // namespace

bool IsVitalSignCode(std::string_view system, std::string_view code) {
    return system == kLoincSystem && std::find(kVitalSignCodes.begin(), kVitalSignCodes.end(), code) != kVitalSignCodes.end();
}
