/*
 * Table tests for version comparison and for mapping a subscriber identity string to a carrier
 * name. Each failing case prints its inputs, showing an absent value as <absent>.
 */
#include <gtest/gtest.h>

#include "base/util_version.h"
#include "core/util_net.h"

namespace qx {
namespace {

TEST(UtilVersion, ComparesComponentsByLeadingIntegers) {
  using V = std::optional<std::string>;
  struct Case {
    V a, b;
    int expected;
  };
  // Components compare by their leading integer, so 1.10 is greater than 1.9. A suffix such as
  // beta is ignored, and a component with no leading digits counts as 0. Trailing extra components
  // are not compared, so 1.2 equals 1.2.1. An absent first value is less even than another absent
  // value. A component too long for an integer still compares greater than 5.
  for (const Case& c :
       {Case{"1.10", "1.9", 1}, Case{"1.9", "1.10", -1}, Case{"2.0", "2.0.0", 0},
        Case{"1.2", "1.2.1", 0}, Case{"1.5", "1.5", 0}, Case{std::nullopt, "1.0", -1},
        Case{"1.0", std::nullopt, 1}, Case{std::nullopt, std::nullopt, -1},
        Case{"1.2beta", "1.2", 0}, Case{"1.3beta", "1.2", 1}, Case{"x.1", "0.1", 0},
        Case{"", "0", 0}, Case{"10", "9.9", 1}, Case{"1.99999999999999999999", "1.5", 1}}) {
    EXPECT_EQ(QXUtilVersion::compareVersion(c.a, c.b), c.expected)
        << c.a.value_or("<absent>") << " vs " << c.b.value_or("<absent>");
  }
}

TEST(UtilNet, CarrierFromImsi) {
  struct Case {
    std::optional<std::string> imsi;
    const char* carrier;
  };
  // Only the first five characters decide the result, as the full-length first case shows. Shorter
  // inputs, codes not listed, empty text and absent values all give "Unknown".
  for (const Case& c :
       {Case{"460001234567890", "China Mobile"}, Case{"46002", "China Mobile"},
        Case{"46007", "China Mobile"}, Case{"46001", "China Unicom"}, Case{"46006", "China Unicom"},
        Case{"46003", "China Telecom"}, Case{"46005", "China Telecom"},
        Case{"46020", "China Tietong"}, Case{"46004", "Unknown"}, Case{"31026", "Unknown"},
        Case{"SIM Not Inserted", "Unknown"}, Case{"", "Unknown"}, Case{std::nullopt, "Unknown"},
        Case{"460", "Unknown"}, Case{"4600", "Unknown"}, Case{"460x0", "Unknown"}}) {
    EXPECT_EQ(QXUtilNet::getCarrier(c.imsi), c.carrier) << c.imsi.value_or("<absent>");
  }
}

}  // namespace
}  // namespace qx
