// Checks a JSON value against a JSON Schema, for the keywords docs/report.schema.json
// uses: type, const, enum, minimum, pattern, properties, required,
// dependentRequired, additionalProperties, items, oneOf, allOf and $ref to
// "#/$defs/NAME". Any
// other keyword is an error of its own, so that the schema cannot come to
// rely on a rule this check would skip.
#pragma once

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace clitest {

class SchemaCheck {
 public:
  explicit SchemaCheck(nlohmann::json root) : root_(std::move(root)) {}

  // Where the value breaks the schema, one line each ("/layers/0/name: ..."); empty when it keeps it.
  std::vector<std::string> errors(const nlohmann::json& value) const {
    std::vector<std::string> found;
    check(root_, value, "", found);
    return found;
  }

 private:
  static bool hasType(const nlohmann::json& value, const std::string& type) {
    if (type == "null") return value.is_null();
    if (type == "boolean") return value.is_boolean();
    if (type == "integer") return value.is_number_integer();
    if (type == "number") return value.is_number();
    if (type == "string") return value.is_string();
    if (type == "array") return value.is_array();
    if (type == "object") return value.is_object();
    return false;
  }

  const nlohmann::json& resolve(const std::string& reference, const std::string& where,
                                std::vector<std::string>& errors) const {
    static const nlohmann::json nothing = nlohmann::json::object();
    const std::string prefix = "#/$defs/";
    if (reference.rfind(prefix, 0) != 0 || !root_.contains("$defs") ||
        !root_["$defs"].contains(reference.substr(prefix.size()))) {
      errors.push_back(where + ": unknown $ref " + reference);
      return nothing;
    }
    return root_["$defs"][reference.substr(prefix.size())];
  }

  void check(const nlohmann::json& schema, const nlohmann::json& value, const std::string& where,
             std::vector<std::string>& errors) const {
    static const std::set<std::string> annotations = {"$schema", "$id", "$defs", "title", "description"};
    for (const auto& [keyword, rule] : schema.items()) {
      if (annotations.count(keyword)) continue;
      if (keyword == "$ref") {
        check(resolve(rule.get<std::string>(), where, errors), value, where, errors);
      } else if (keyword == "type") {
        bool any = false;
        for (const auto& type : rule.is_array() ? rule : nlohmann::json::array({rule}))
          any = any || hasType(value, type.get<std::string>());
        if (!any) errors.push_back(where + ": " + value.dump() + " is not of type " + rule.dump());
      } else if (keyword == "const") {
        if (value != rule) errors.push_back(where + ": " + value.dump() + " is not " + rule.dump());
      } else if (keyword == "enum") {
        if (std::find(rule.begin(), rule.end(), value) == rule.end())
          errors.push_back(where + ": " + value.dump() + " is none of " + rule.dump());
      } else if (keyword == "minimum") {
        if (value.is_number() && value.get<double>() < rule.get<double>())
          errors.push_back(where + ": " + value.dump() + " is below " + rule.dump());
      } else if (keyword == "pattern") {
        if (value.is_string() && !std::regex_search(value.get<std::string>(), std::regex(rule.get<std::string>())))
          errors.push_back(where + ": " + value.dump() + " does not match " + rule.dump());
      } else if (keyword == "properties") {
        if (!value.is_object()) continue;
        for (const auto& [name, property] : rule.items())
          if (value.contains(name)) check(property, value[name], where + "/" + name, errors);
      } else if (keyword == "required") {
        if (!value.is_object()) continue;
        for (const auto& name : rule)
          if (!value.contains(name.get<std::string>())) errors.push_back(where + ": lacks " + name.dump());
      } else if (keyword == "dependentRequired") {
        if (!value.is_object()) continue;
        for (const auto& [name, needed] : rule.items()) {
          if (!value.contains(name)) continue;
          for (const auto& other : needed)
            if (!value.contains(other.get<std::string>()))
              errors.push_back(where + ": has \"" + name + "\" but lacks " + other.dump());
        }
      } else if (keyword == "additionalProperties") {
        if (!value.is_object()) continue;
        const nlohmann::json known = schema.value("properties", nlohmann::json::object());
        for (const auto& [name, member] : value.items()) {
          if (known.contains(name)) continue;
          if (rule.is_boolean()) {
            if (!rule.get<bool>())
              errors.push_back(where + ": \"" + name + "\" is not in the documented shape (docs/report.md)");
          } else {
            check(rule, member, where + "/" + name, errors);
          }
        }
      } else if (keyword == "items") {
        if (!value.is_array()) continue;
        for (std::size_t i = 0; i < value.size(); ++i) check(rule, value[i], where + "/" + std::to_string(i), errors);
      } else if (keyword == "allOf") {
        for (const auto& each : rule) check(each, value, where, errors);
      } else if (keyword == "oneOf") {
        std::size_t kept = 0;
        std::vector<std::string> why;
        for (std::size_t i = 0; i < rule.size(); ++i) {
          std::vector<std::string> broken;
          check(rule[i], value, where, broken);
          if (broken.empty()) ++kept;
          for (const auto& line : broken) why.push_back("  [" + std::to_string(i) + "] " + line);
        }
        if (kept != 1) {
          errors.push_back(where + ": keeps " + std::to_string(kept) + " of the oneOf schemas, not 1");
          if (kept == 0) errors.insert(errors.end(), why.begin(), why.end());
        }
      } else {
        errors.push_back(where + ": the schema uses \"" + keyword + "\", which this check does not know");
      }
    }
  }

  nlohmann::json root_;
};

// docs/report.schema.json, the shape every report is documented to keep.
inline SchemaCheck documentedReportShape() {
  std::ifstream in(std::string(BRACKWEN_SOURCE_DIR) + "/docs/report.schema.json");
  return SchemaCheck(nlohmann::json::parse(in));
}

// Where value breaks the documented shape, one line each; "" when it keeps it.
inline std::string shapeErrors(const SchemaCheck& shape, const nlohmann::json& value) {
  std::string text;
  for (const std::string& error : shape.errors(value)) text += error + "\n";
  return text;
}

}  // namespace clitest
