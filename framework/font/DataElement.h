#pragma once
// Values of the font descriptor language: a single token as written (quotes
// kept, escapes removed) or an ordered list of values, nested freely.
#include <memory>
#include <string>
#include <vector>

namespace Vell {

class DataElement {
  public:
    virtual ~DataElement() = default;
    virtual bool IsList() const = 0;
    // A deep copy.
    virtual std::unique_ptr<DataElement> Duplicate() const = 0;
    // Number of values in this tree, itself included; bounds the size of defines.
    virtual size_t CountNodes() const = 0;
    // Nesting depth: 0 for a single value, 1 for a flat list.
    virtual int Depth() const = 0;
};

class SingleDataElement : public DataElement {
  public:
    std::string value;

    SingleDataElement() = default;
    explicit SingleDataElement(std::string v) : value(std::move(v)) {}
    bool IsList() const override { return false; }
    std::unique_ptr<DataElement> Duplicate() const override;
    size_t CountNodes() const override { return 1; }
    int Depth() const override { return 0; }
};

class ListDataElement : public DataElement {
  public:
    std::vector<std::unique_ptr<DataElement>> values;

    ListDataElement() = default;
    ListDataElement(const ListDataElement&) = delete;
    ListDataElement& operator=(const ListDataElement&) = delete;
    // Nested lists are torn down without recursion, so depth never matters here.
    ~ListDataElement() override;

    bool IsList() const override { return true; }
    std::unique_ptr<DataElement> Duplicate() const override;
    size_t CountNodes() const override;
    int Depth() const override;
};

} // namespace Vell
