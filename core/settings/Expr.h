#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel {

/// A conversion expression such as "x*100/255", "32+9*(x-40)/5" or "(maf*60)/rpm": parsed once
/// from its text, evaluated as often as needed (every poll cycle) without parsing, text handling
/// or allocation.
///
/// Grammar, after every blank (U+0020) is removed: sums and products, left-associative; unary
/// minus binding tighter than "*" and "/"; parentheses; decimal numbers ("12", ".5", "5."); names
/// made of letters, digits and "_"; and bracketed names "[name:anything]", whose name is the first
/// non-empty piece between ":" signs. No unary plus, power, function or exponent notation.
///
/// Building never fails. A text that does not parse is kept with `malformed` set or a non-empty
/// `remainder`, and gives no value on every evaluation. The texts come from imported files, so
/// nesting of "(" and unary "-" is capped at `maxNesting` levels: a deeper text is malformed.
///
/// Immutable once built; copies share the parsed tree, and any thread may evaluate at any time.
class Expr {
 public:
  /// Parentheses and unary minus nested deeper than this make the text malformed.
  static constexpr int maxNesting = 256;

  /// One node of the parsed tree. The tree is stored flat, every node after its operands, so it
  /// is walked, evaluated and freed without recursion however long the text.
  struct Node {
    enum class Kind : std::uint8_t {
      num,       ///< the number `value`
      variable,  ///< the variable `variables()[name]`
      neg,       ///< minus the node just before it
      bin,       ///< `nodes()[left]` `op` the node just before it
    };
    Kind kind;
    char op = 0;             ///< bin: '+', '-', '*' or '/'
    std::uint32_t name = 0;  ///< variable: index into `variables()`
    std::uint32_t left = 0;  ///< bin: index of the left operand
    double value = 0;        ///< num
  };

  /// Where a general evaluation finds variable values: called with a variable's name, it gives the
  /// value or none. A borrowed reference to any callable, cheap to pass; it must outlive the call.
  class VariableLookup {
   public:
    template <class Callable>
      requires(!std::same_as<std::remove_cvref_t<Callable>, VariableLookup> &&
               std::is_invocable_r_v<std::optional<double>, const Callable&, const std::string&>)
    VariableLookup(const Callable& callable)  // NOLINT: implicit by design, like a function reference
        : context_(std::addressof(callable)), call_([](const void* context, const std::string& name) {
            return std::optional<double>((*static_cast<const Callable*>(context))(name));
          }) {}

    std::optional<double> operator()(const std::string& name) const { return call_(context_, name); }

   private:
    const void* context_;
    std::optional<double> (*call_)(const void*, const std::string&);
  };

  /// Parses `text`; never fails.
  explicit Expr(std::string_view text);

  /// The text exactly as given, blanks included.
  const std::string& source() const { return parsed_->source; }

  /// What was left after the top-level sum was parsed (blanks already removed); empty when the
  /// parse used the whole text.
  const std::string& remainder() const { return parsed_->remainder; }

  /// The parser met an error, the text nested too deeply, or it was empty once blanks were removed.
  bool malformed() const { return parsed_->malformed; }

  /// The remainder is empty and the text is not malformed: only such an expression gives values.
  bool isValid() const { return parsed_->valid; }

  /// The names of the variables the tree mentions, in order of first use, each once, whether or not
  /// the expression is valid.
  const std::vector<std::string>& variables() const { return parsed_->variables; }

  /// The parsed tree, every node after its operands; the root is the last node.
  const std::vector<Node>& nodes() const { return parsed_->nodes; }

  /// The value with the one variable "x" bound to `x` (a parameter's raw number). None when the
  /// expression is not valid, names any other variable, or divides by zero.
  std::optional<double> evaluate(double x) const;

  /// The value with variables looked up by name (exact, case-sensitive). None when the expression
  /// is not valid, a variable has no value, or it divides by zero. An infinite or not-a-number
  /// result is returned as it is.
  std::optional<double> evaluate(VariableLookup lookup) const;

  /// The value with variables taken from a map of name to number, such as a sample's values
  /// (`std::map` or `std::unordered_map` keyed by `std::string`); looked up without copying names.
  template <class Table>
    requires requires(const Table& table, const std::string& name) {
      { table.find(name)->second } -> std::convertible_to<double>;
      table.end();
    }
  std::optional<double> evaluate(const Table& table) const {
    return evaluate([&table](const std::string& name) -> std::optional<double> {
      const auto found = table.find(name);
      if (found == table.end()) return std::nullopt;
      return static_cast<double>(found->second);
    });
  }

 private:
  struct Parsed {
    std::string source;
    std::string remainder;
    bool malformed = false;
    bool valid = false;
    std::vector<std::string> variables;
    std::vector<Node> nodes;
    /// Index of "x" in `variables` (their count when it is not there): lets `evaluate(x)` bind it
    /// without comparing names.
    std::uint32_t xIndex = 0;
  };

  std::shared_ptr<const Parsed> parsed_;
};

}  // namespace vantrel
