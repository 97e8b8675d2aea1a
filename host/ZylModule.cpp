// The Python module `zyl`: the generic interface, and the event loop's time.

#include <pybind11/embed.h>

#include "zyl/Activity.h"
#include "zyl/ActivityLock.h"
#include "zyl/Generic.h"

namespace Host {
namespace {

namespace py = pybind11;
using Zyl::GenericIf;
using Zyl::Value;

/// Runs agent code. The interpreter lock is given up before the activity lock is taken, since the
/// agent gives up the activity lock before it calls back into Python.
template <class Work>
auto inAgent(Work work) {
  // The guards are destroyed in reverse order, so the activity lock is released before the
  // interpreter lock is taken back, also when work throws.
  const py::gil_scoped_release released;
  const Zyl::ActivityLockAnchor lock;
  return work();
}

/// A scenario's reference to an object or its copy of a composite value.
class Handle {
 public:
  explicit Handle(Value value) : object_(std::move(value)) {}
  Handle(const Handle&) = delete;

  /// Dropping the last reference tears machines down, which is agent code like any other.
  ~Handle() {
    // Cleared here and not left to the member's own destructor, which would run after this body,
    // with the interpreter lock held and the activity lock released.
    inAgent([this] { object_ = GenericIf(); });
  }

  const GenericIf& object() const { return object_; }
  const Value& value() const { return object_.value(); }

 private:
  GenericIf object_;
};

Value integerFrom(py::handle number) {
  // A number outside S64 sets overflow without raising a Python error, so 2**63 goes on to the
  // unsigned attempt below.
  int overflow = 0;
  const S64 small = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow == 0) return Value(small);
  // 2**64 and numbers below -2**63 fail here. The error state has to be asked, since the value
  // returned on failure is also that of the valid 2**64 - 1.
  const U64 large = PyLong_AsUnsignedLongLong(number.ptr());
  if (PyErr_Occurred()) throw py::error_already_set();
  return Value(large);
}

Value fromPython(py::handle object) {
  if (object.is_none()) return Value();
  // Python's bool is a subclass of int, so this test has to come before the integer one, or True
  // would arrive as the number 1.
  if (py::isinstance<py::bool_>(object)) return Value(object.cast<bool>());
  if (py::isinstance<py::int_>(object)) return integerFrom(object);
  if (py::isinstance<py::float_>(object)) return Value(object.cast<double>());
  if (py::isinstance<py::str>(object)) return Value(object.cast<Zyl::String>());
  if (py::isinstance<Handle>(object)) return object.cast<const Handle&>().value();
  throw py::type_error("expected None, a flag, a number, a text or a zyl object, not " +
                       py::repr(object).cast<Zyl::String>());
}

Value::List fromPython(const py::args& arguments) {
  Value::List values;
  for (const py::handle argument : arguments) values.push_back(fromPython(argument));
  return values;
}

struct ToPython {
  py::object operator()(std::monostate) const { return py::none(); }
  py::object operator()(const Value::Object& object) const {
    // Handle cannot be copied, so Python takes ownership through a pointer. Each conversion makes
    // a new wrapper, so scenarios must compare objects with == and not by identity.
    return py::cast(std::make_unique<Handle>(Value(object)));
  }
  py::object operator()(const Value::List& values) const {
    py::list list;
    for (const Value& value : values) list.append(std::visit(*this, value.content()));
    return list;
  }
  py::object operator()(const auto& scalar) const { return py::cast(scalar); }
};

template <class Work>
py::object resultOf(Work work) {
  // ToPython creates Python objects, so it runs only after inAgent has returned and the
  // interpreter lock is held again.
  return std::visit(ToPython(), Value(inAgent(work)).content());
}

py::object member(const py::object& self, const Zyl::String& name) {
  try {
    // Checked when the attribute is looked up, not when it is called; the AttributeError is what
    // lets hasattr and getattr with a default work.
    self.cast<const Handle&>().object().requireMember(name);
  } catch (const Zyl::GenericIfException& unknown) {
    throw py::attribute_error(unknown.what());
  }
  // The closure holds self, so a method kept in a variable keeps its object alive. Arguments are
  // converted before resultOf gives up the interpreter lock.
  return py::cpp_function([self, name](const py::args& arguments) {
    const GenericIf& object = self.cast<const Handle&>().object();
    const Value::List values = fromPython(arguments);
    return resultOf([&] { return object.invokeWith(name, values); });
  });
}

auto byName(Value (*reach)(std::string_view, GenericIf::Arguments)) {
  return [reach](const Zyl::String& name, const py::args& arguments) {
    const Value::List values = fromPython(arguments);
    return resultOf([&] { return reach(name, values); });
  };
}

/// An exception's text quotes what it was given, which need not be UTF-8.
void raiseWithText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Zyl::Exception& refusal) {
    const std::string_view text = refusal.what();
    // An invalid byte such as 0xFF becomes its escaped text, where strict decoding would replace
    // the refusal with a decoding error.
    const py::object message = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
        text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace"));
    PyErr_SetObject(PyExc_RuntimeError, message.ptr());
  }
}

}  // namespace

PYBIND11_EMBEDDED_MODULE(zyl, module) {
  py::register_exception_translator(raiseWithText);
  const auto text = [](const Handle& handle) { return handle.value().strep(); };
  // Equal values must give the same text, or the hash would contradict __eq__. Bytes are hashed
  // because the text need not be UTF-8.
  py::class_<Handle>(module, "Object")
      .def("__getattr__", member)
      .def("__repr__", text)
      .def(
          "__eq__", [](const Handle& a, const Handle& b) { return a.value() == b.value(); },
          py::is_operator())
      .def("__hash__", [=](const Handle& handle) { return py::hash(py::bytes(text(handle))); });

  module.def("create", byName(GenericIf::createWith), "Creates an object or a value by type name.");
  module.def("call", byName(GenericIf::callWith), "Calls a registered function.");
  module.def(
      "keys",
      [](const Handle& handle, const Zyl::String& attribute) {
        return resultOf([&] { return handle.object().keys(attribute); });
      },
      "The keys of a collection, in ascending order.");
  module.def(
      "advance", [](double seconds) { inAgent([=] { Zyl::activityManager().advance(seconds); }); },
      "Runs the event loop for some seconds; 0 runs what is due.");
  module.def(
      "clock", [] { return resultOf([] { return toValue(Zyl::activityManager().clock()); }); },
      "The activity manager's clock.");
}

}  // namespace Host
