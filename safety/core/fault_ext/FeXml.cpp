// XML helpers of the fault extension.
#include "safety/core/fault_ext/FeXml.h"

#include <libxml/parser.h>

#include <cstring>

#include "checker/core/utils/SafeXml.h"

namespace {

// Wraps libxml2 so that callers get owned strings, plain vectors and null results instead of its
// raw buffers and sibling lists. A document from FeXml_parse_file belongs to the caller and goes
// back through FeXml_free_doc; the nodes the walks return point into it and die with it. Both
// walks rest on FeXml_is, one going down level by level along a chain of names, the other
// recursing through the whole subtree.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// Adds an element before descending into it, which gives document order. A name listed twice would
// add the same element twice.
void collect(xmlNodePtr node, std::initializer_list<const char *> names,
             std::vector<xmlNodePtr> &out) {
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE)
      continue;
    for (const char *name : names)
      if (FeXml_is(c, name))
        out.push_back(c);
    collect(c, names, out);
  }
}

} // namespace

xmlDocPtr FeXml_parse_file(const char *file, std::string *refusal) {
  if (file == nullptr)
    return nullptr;
  // Internal entities substituted, external ones refused; no network; no
  // messages on stderr.
  SafeXmlGuard guard;
  // The guard must already exist when the read starts, as its refusal is asked for afterwards and
  // takes precedence over the reader's own reason.
  std::string why;
  xmlDocPtr doc = SafeXml_read_file(file, &why);
  if (refusal != nullptr && guard.refused())
    *refusal = guard.refusal();
  else if (refusal != nullptr && doc == nullptr)
    *refusal = why;
  return doc;
}

void FeXml_free_doc(xmlDocPtr doc) {
  if (doc != nullptr)
    xmlFreeDoc(doc);
}

bool FeXml_has_prop(xmlNodePtr element, const char *name) {
  return element != nullptr && xmlHasProp(element, X(name)) != nullptr;
}

std::string FeXml_get_prop(xmlNodePtr element, const char *name) {
  if (element == nullptr)
    return "";
  // xmlGetProp returns an allocated copy, hence the xmlFree once it is in a std::string. An empty
  // attribute also gives "", so only FeXml_has_prop tells it from an absent one.
  xmlChar *v = xmlGetProp(element, X(name));
  if (v == nullptr)
    return "";
  std::string s(reinterpret_cast<const char *>(v));
  xmlFree(v);
  return s;
}

std::string FeXml_node_text(xmlNodePtr element) {
  if (element == nullptr)
    return "";
  // Reads text directly under the element; text inside nested elements is not included.
  xmlChar *v = xmlNodeListGetString(element->doc, element->children, 1);
  if (v == nullptr)
    return "";
  std::string s(reinterpret_cast<const char *>(v));
  xmlFree(v);
  return s;
}

bool FeXml_is(xmlNodePtr node, const char *name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

std::vector<xmlNodePtr> FeXml_path(xmlNodePtr node, std::initializer_list<const char *> names) {
  std::vector<xmlNodePtr> level;
  if (node != nullptr)
    level.push_back(node);
  // Each round replaces the level with its matching children, so an empty chain returns node
  // itself and a name without match leaves the result empty.
  for (const char *name : names) {
    std::vector<xmlNodePtr> next;
    for (xmlNodePtr n : level)
      for (xmlNodePtr c = n->children; c != nullptr; c = c->next)
        if (FeXml_is(c, name))
          next.push_back(c);
    level.swap(next);
  }
  return level;
}

xmlNodePtr FeXml_first(xmlNodePtr node, std::initializer_list<const char *> names) {
  std::vector<xmlNodePtr> all = FeXml_path(node, names);
  return all.empty() ? nullptr : all.front();
}

std::vector<xmlNodePtr> FeXml_descendants(xmlNodePtr node, const char *name) {
  // The braces select the initializer_list overload; a bare name would call this function again
  // without end.
  return FeXml_descendants(node, {name});
}

std::vector<xmlNodePtr> FeXml_descendants(xmlNodePtr node,
                                          std::initializer_list<const char *> names) {
  std::vector<xmlNodePtr> out;
  if (node != nullptr)
    collect(node, names, out);
  return out;
}

int FeXml_line(xmlNodePtr element) {
  return element != nullptr ? static_cast<int>(xmlGetLineNo(element)) : 0;
}
