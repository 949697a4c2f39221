#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "provider/http/form_encoding.h"

namespace vantrel {
namespace {

TEST(EncodeFormTest, SortsKeysByBytesAndKeepsValueOrder) {
  const Form form = {
      {"value", {"203.0.113.7"}},
      {"Zeta", {"upper case sorts first"}},
      {"domain", {"example.com"}},
      {"multi", {"b", "a"}},
      {"\xc3\xa9", {"non-ASCII key sorts last"}},
      {"empty", {}},
  };
  EXPECT_EQ(EncodeForm(form),
            "Zeta=upper+case+sorts+first&domain=example.com&multi=b&multi=a"
            "&value=203.0.113.7&%C3%A9=non-ASCII+key+sorts+last");
}

TEST(EncodeFormTest, EncodesBytes) {
  struct Case {
    std::string value;
    std::string encoded;
  };
  const Case cases[] = {
      {"12345,0123456789abcdef", "12345%2C0123456789abcdef"},
      {"a b  c", "a+b++c"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"\xe9\xbb\x98\xe8\xae\xa4", "%E9%BB%98%E8%AE%A4"},  // 默认
      {"+&=%/?#", "%2B%26%3D%25%2F%3F%23"},
      {std::string("nul\0byte", 8), "nul%00byte"},
      {"\x7f\xff\x01", "%7F%FF%01"},
      {"*!'()", "%2A%21%27%28%29"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(EncodeForm({{"k", {c.value}}}), "k=" + c.encoded);
  }
}

TEST(EncodeFormTest, EncodesKeysLikeValues) {
  EXPECT_EQ(EncodeForm({{"a key,\xe9\xbb\x98", {"v"}}}), "a+key%2C%E9%BB%98=v");
  EXPECT_EQ(EncodeForm({}), "");
}

}  // namespace
}  // namespace vantrel
