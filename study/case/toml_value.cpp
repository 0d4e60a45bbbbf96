#include "study/case/toml_value.h"

namespace zef::study {

InputValue TomlValue(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::integer: return InputValue::FromInteger(node.as_integer()->get());
    case toml::node_type::floating_point:
      return InputValue::FromReal(node.as_floating_point()->get());
    case toml::node_type::string: return InputValue::FromString(node.as_string()->get());
    case toml::node_type::boolean: return InputValue::FromOther("boolean");
    case toml::node_type::array: return InputValue::FromOther("array");
    case toml::node_type::table: return InputValue::FromOther("table");
    case toml::node_type::date: return InputValue::FromOther("date");
    case toml::node_type::time: return InputValue::FromOther("time");
    case toml::node_type::date_time: return InputValue::FromOther("date-time");
    case toml::node_type::none: break;
  }
  return InputValue::FromOther("unknown");
}

std::string TomlPlace(const std::string& origin, const toml::node& node) {
  const toml::source_position pos = node.source().begin;
  return pos ? origin + ":" + std::to_string(pos.line) : origin;
}

}  // namespace zef::study
