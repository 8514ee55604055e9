#pragma once
// Reads macro records from a stream of JSON events in nlohmann's SAX shape, applying the reading
// rules as the events arrive. The text decoder feeds it straight from the parser; a value that is
// already parsed is replayed into it, so both follow the very same rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/macro_model.hpp"

namespace qm::model {

class RecordReader {
 public:
  // Reads one list of macros into `out` (which should be empty).
  explicit RecordReader(MacroList& out);
  // Reads one settings record into `out`.
  explicit RecordReader(AppSettings& out);

  // The SAX interface. Each returns false once the input is rejected; error() then says why.
  bool null();
  bool boolean(bool value);
  bool number_integer(std::int64_t value);
  bool number_unsigned(std::uint64_t value);
  bool number_float(double value, const std::string& text);
  bool string(std::string& value);
  bool binary(nlohmann::json::binary_t& value);
  bool start_object(std::size_t size);
  bool key(std::string& name);
  bool end_object();
  bool start_array(std::size_t size);
  bool end_array();
  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& error);

  // Rejects the value at hand for a reason the events cannot express.
  bool reject_value(const char* found);
  // Whether the next value is one that the rules skip, whatever its shape.
  bool next_value_skipped() const;
  // Whether a whole value has been read.
  bool complete() const { return complete_; }

  const std::string& error() const { return error_; }
  // Whether the error came from the parser itself; its message then already holds the position.
  bool syntax_error() const { return syntax_error_; }
  // Whether the error was found at a number token (the parser reads one byte past those).
  bool error_at_number() const { return error_at_number_; }

 private:
  enum class Record : std::uint8_t { root, list, actions, macro, trigger, action, settings };
  enum class Slot : std::uint8_t {
    skip, text, number, optional_number, flag, optional_trigger, actions, action, macro,
    macro_list, settings, none
  };

  struct Shape;
  struct Frame {
    Record record{};
    bool array_form = false;
    // Object form: the field of the member being read (0xFF for a key that is no field).
    // Array form: the index of the next element.
    std::uint8_t field = 0;
    std::uint8_t seen = 0;                // object form: one bit per field given
    void* target = nullptr;               // the record or list being filled
    std::unordered_set<std::string> other_keys;  // object form: keys given that are no field
  };

  static const Shape* shape_of(Record record);
  static Slot slot_of(Record record, std::uint8_t field);
  Slot expected() const;
  bool take_slot(Slot& slot);
  bool open(bool array_form);
  bool close();
  void value_done();
  bool fail(std::string message);
  std::string place() const;
  bool wrong_type(Slot slot, const char* found);
  bool wrong_number(const std::string& written, bool digits_only);
  std::string* text_field();
  bool store_number(std::uint32_t value);
  bool read_number_unsigned(std::uint64_t value);
  bool read_number_integer(std::int64_t value);
  bool read_number_float(double value, const std::string& text);

  std::vector<Frame> frames_;
  Slot root_slot_;
  void* root_target_;
  std::size_t skip_depth_ = 0;
  bool complete_ = false;
  std::string error_;
  bool syntax_error_ = false;
  bool error_at_number_ = false;
};

}  // namespace qm::model
