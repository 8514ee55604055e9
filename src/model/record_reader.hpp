#pragma once
// Reads macro records from a stream of JSON events in nlohmann's SAX shape, applying the reading
// rules as the events arrive. It knows no record by name: it walks the field descriptions of
// model/record_fields.hpp. The file decoder and the command arguments both feed it straight from
// the parser, so both follow the very same rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/macro_model.hpp"

namespace qm::model {

namespace detail {
struct RecordTable;
}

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

  // Whether a whole value has been read.
  bool complete() const { return complete_; }

  const std::string& error() const { return error_; }
  // Whether the error came from the parser itself; its message then already holds the position.
  bool syntax_error() const { return syntax_error_; }
  // Whether the error was found at a number token (the parser reads one byte past those).
  bool error_at_number() const { return error_at_number_; }

  // What a place in a record takes (public for the tables that describe the records).
  enum class Kind : std::uint8_t { text, number, flag, record, list, skip, none };
  struct Slot {
    Kind kind = Kind::none;
    bool nullable = false;
    const detail::RecordTable* record = nullptr;  // record: its fields; list: its elements' fields
  };

 private:
  struct Frame {
    const detail::RecordTable* table = nullptr;  // the record read, or the elements of the list read
    void* place = nullptr;                       // that record, or that list
    bool list = false;
    bool array_form = false;
    // Object form: the field of the member being read (kSkipped for a key that is no field).
    // Array form: the index of the next element.
    std::uint8_t field = 0;
    std::uint32_t seen = 0;                      // object form: one bit per field given
    std::unordered_set<std::string> other_keys;  // object form: keys given that are no field
  };

  Slot expected() const;
  bool take_slot(Slot& slot);
  bool open(bool array_form);
  bool close();
  void value_done();
  bool fail(std::string message);
  std::string place() const;
  bool wrong_type(const Slot& slot, const char* found);
  bool wrong_number(const std::string& written, bool digits_only);
  bool scalar_elsewhere(const Slot& slot, const char* found);
  bool read_number_unsigned(std::uint64_t value);
  bool read_number_integer(std::int64_t value);
  bool read_number_float(const std::string& text);

  std::vector<Frame> frames_;
  Slot root_slot_;
  void* root_place_;
  std::string_view root_name_;  // how messages name a root list
  std::size_t skip_depth_ = 0;
  bool complete_ = false;
  std::string error_;
  bool syntax_error_ = false;
  bool error_at_number_ = false;
};

}  // namespace qm::model
