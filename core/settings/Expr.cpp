#include "settings/Expr.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "platform/NumberText.h"

namespace vantrel {
namespace {

using Node = Expr::Node;
using Kind = Node::Kind;

// The evaluation stack never grows past this: each level of parentheses adds at most two values
// (one waiting in the sum, one in the product) to the three of an unnested sum.
constexpr std::size_t stackCapacity = 2 * Expr::maxNesting + 3;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond ASCII nothing counts as a letter or a digit: such a character ends a name and stays in
// the remainder. Every built-in text is ASCII.
bool isNameCharacter(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A run of digits and "." reads as a number when it holds at least one digit and at most one ".".
std::optional<double> numberOfRun(std::string_view run) {
  if (std::count(run.begin(), run.end(), '.') > 1 || run == ".") return std::nullopt;
  return NumberText::parseDouble(run);
}

// The name inside brackets: the first piece between ":" signs that is not empty, else "".
std::string_view bracketName(std::string_view inside) {
  while (!inside.empty()) {
    const auto colon = inside.find(':');
    const auto piece = inside.substr(0, colon);
    if (!piece.empty()) return piece;
    if (colon == std::string_view::npos) break;
    inside.remove_prefix(colon + 1);
  }
  return {};
}

// Recursive descent over the text without blanks, writing the tree in postfix order. Each step
// returns the index of the node it produced. After an ordinary error the parse goes on as the
// grammar says; after nesting too deep it stops where it is, so no text recurses without bound.
class Parser {
 public:
  // Every character gives at most two nodes (an operand and its operator), so the tree is laid out
  // once, however long the text.
  explicit Parser(std::string_view text) : text_(text) { nodes_.reserve(2 * text.size() + 1); }

  std::uint32_t sum() { return chain(&Parser::product, '+', '-'); }

  std::size_t position() const { return position_; }
  bool failed() const { return failed_; }
  std::vector<Node> takeNodes() { return std::move(nodes_); }
  std::vector<std::string> takeVariables() { return std::move(variables_); }

 private:
  // left (op right)*, left-associative, for sums over products and products over factors.
  std::uint32_t chain(std::uint32_t (Parser::*operand)(), char op1, char op2) {
    std::uint32_t left = (this->*operand)();
    while (!abandoned_ && (peek() == op1 || peek() == op2)) {
      const char op = text_[position_++];
      (this->*operand)();
      left = emit({.kind = Kind::bin, .op = op, .left = left});
    }
    return left;
  }

  std::uint32_t product() { return chain(&Parser::factor, '*', '/'); }

  std::uint32_t factor() {
    if (position_ == text_.size()) return unreadable();
    const char c = text_[position_];
    if (c == '-' || c == '(') {
      if (depth_ == Expr::maxNesting) {
        abandoned_ = true;
        return unreadable();
      }
      ++depth_;
      ++position_;
      const std::uint32_t inner = c == '-' ? negated() : parenthesised();
      --depth_;
      return inner;
    }
    if (c == '[') return bracketed();
    if (isDigit(c) || c == '.') return number();
    return name();
  }

  std::uint32_t negated() {
    factor();
    return emit({.kind = Kind::neg});
  }

  std::uint32_t parenthesised() {
    const std::uint32_t inner = sum();
    if (!abandoned_ && peek() == ')') {
      ++position_;
    } else {
      fail();
    }
    return inner;
  }

  std::uint32_t bracketed() {
    ++position_;
    const auto close = text_.find(']', position_);
    const auto end = close == std::string_view::npos ? text_.size() : close;
    const std::string_view inside = text_.substr(position_, end - position_);
    position_ = end;
    if (close == std::string_view::npos) {
      fail();
    } else {
      ++position_;
    }
    return emitVariable(bracketName(inside));
  }

  std::uint32_t number() {
    const std::size_t start = position_;
    while (position_ < text_.size() && (isDigit(text_[position_]) || text_[position_] == '.')) ++position_;
    const auto value = numberOfRun(text_.substr(start, position_ - start));
    if (!value) return unreadable();
    return emitNumber(*value);
  }

  std::uint32_t name() {
    const std::size_t start = position_;
    while (position_ < text_.size() && isNameCharacter(text_[position_])) ++position_;
    if (position_ == start) fail();
    return emitVariable(text_.substr(start, position_ - start));
  }

  char peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
  void fail() { failed_ = true; }

  std::uint32_t emit(Node node) {
    nodes_.push_back(node);
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }
  std::uint32_t emitNumber(double value) { return emit({.kind = Kind::num, .value = value}); }

  // A factor that could not be read: the parse has failed and the factor stands for no number.
  std::uint32_t unreadable() {
    fail();
    return emitNumber(std::numeric_limits<double>::quiet_NaN());
  }

  std::uint32_t emitVariable(std::string_view name) {
    auto found = variableIndex_.find(name);
    if (found == variableIndex_.end()) {
      found = variableIndex_.emplace(std::string(name), static_cast<std::uint32_t>(variables_.size())).first;
      variables_.emplace_back(name);
    }
    return emit({.kind = Kind::variable, .name = found->second});
  }

  std::string_view text_;
  std::size_t position_ = 0;
  bool failed_ = false;
  bool abandoned_ = false;
  int depth_ = 0;
  std::vector<Node> nodes_;
  std::vector<std::string> variables_;
  // Looked up by the text's own slices: a name is copied only the first time it appears.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> variableIndex_;
};

// The deepest the evaluation stack gets while walking the nodes in order.
std::size_t stackDepth(const std::vector<Node>& nodes) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (const Node& node : nodes) {
    if (node.kind == Kind::num || node.kind == Kind::variable) deepest = std::max(deepest, ++depth);
    if (node.kind == Kind::bin) --depth;
  }
  return deepest;
}

// Walks the nodes with a fixed stack; `valueOf` gives a variable's value from its index.
template <class ValueOf>
std::optional<double> run(const std::vector<Node>& nodes, const ValueOf& valueOf) {
  std::array<double, stackCapacity> stack;  // NOLINT: filled before it is read
  std::size_t top = 0;
  for (const Node& node : nodes) {
    switch (node.kind) {
      case Kind::num:
        stack[top++] = node.value;
        break;
      case Kind::variable: {
        const std::optional<double> value = valueOf(node.name);
        if (!value) return std::nullopt;
        stack[top++] = *value;
        break;
      }
      case Kind::neg:
        stack[top - 1] = -stack[top - 1];
        break;
      case Kind::bin: {
        const double right = stack[--top];
        double& left = stack[top - 1];
        switch (node.op) {
          case '+': left += right; break;
          case '-': left -= right; break;
          case '*': left *= right; break;
          case '/':
            if (right == 0) return std::nullopt;
            left /= right;
            break;
          default: return std::nullopt;
        }
        break;
      }
    }
  }
  return stack[0];
}

}  // namespace

Expr::Expr(std::string_view text) {
  auto parsed = std::make_shared<Parsed>();
  parsed->source = std::string(text);
  std::string chars;
  chars.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(chars), [](char c) { return c != ' '; });

  Parser parser(chars);
  parser.sum();
  parsed->remainder = chars.substr(parser.position());
  parsed->nodes = parser.takeNodes();
  parsed->variables = parser.takeVariables();
  // The stack bound holds for every text the nesting cap admits; the test keeps evaluation safe
  // should the grammar ever change.
  parsed->malformed = parser.failed() || chars.empty() || stackDepth(parsed->nodes) > stackCapacity;
  parsed->valid = !parsed->malformed && parsed->remainder.empty();
  const auto x = std::find(parsed->variables.begin(), parsed->variables.end(), "x");
  parsed->xIndex = static_cast<std::uint32_t>(x - parsed->variables.begin());
  parsed_ = std::move(parsed);
}

std::optional<double> Expr::evaluate(double x) const {
  if (!parsed_->valid) return std::nullopt;
  const std::uint32_t xIndex = parsed_->xIndex;
  return run(parsed_->nodes, [x, xIndex](std::uint32_t name) -> std::optional<double> {
    if (name == xIndex) return x;
    return std::nullopt;
  });
}

std::optional<double> Expr::evaluate(VariableLookup lookup) const {
  if (!parsed_->valid) return std::nullopt;
  const auto& variables = parsed_->variables;
  return run(parsed_->nodes, [&](std::uint32_t name) { return lookup(variables[name]); });
}

}  // namespace vantrel
