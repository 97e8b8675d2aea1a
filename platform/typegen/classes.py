"""Puts the classes of entities, machines, values and ranges together, for the templates."""

from functools import cache, cached_property

from .attributes import Scalar
from .cpp import Function, Parameter, lower_first, names, string_literal
from .definitions import NUMBERS, as_list
from .forms import make_attribute

FIRST_ATTRIBUTE_ID = 258
FORWARDERS = {
    "hasNotificationActiveIs": "forwardNotificationActive",
    "zylDoZombieReactors": "forwardZombie",
}


@cache
def class_of(type_):
    return {"range": Range, "enum": Enumeration}.get(type_.kind, Class)(type_)


class Declared:
    def __init__(self, type_):
        self.type, self.definition = type_, type_.definition

    def declared(self, section):
        texts = as_list(self.definition.get(section))
        return [self.type.file.function(text, self.type.name, self.type.fail) for text in texts]

    def number_type(self):
        base = self.definition.get("base", "U32")
        return base if base in NUMBERS else self.type.fail(f"the base '{base}' is no number type")

    def fits(self, number):
        base = self.number_type()
        bits = int(base[1:])
        if base.startswith("U"):
            return 0 <= number < 2**bits
        return -(2 ** (bits - 1)) <= number < 2 ** (bits - 1)

    def number(self, text):
        try:
            return int(text, 0)
        except (TypeError, ValueError):
            return self.type.fail(f"'{text}' is no number")


class Enumeration(Declared):
    @property
    def values(self):
        values = self.definition.get("values")
        if not values or not isinstance(values, dict):
            self.type.fail("needs 'values', from name to number")
        return {name: self.number(number) for name, number in values.items()}


class Range(Declared):
    def __init__(self, type_):
        super().__init__(type_)
        definition = self.definition
        self.constants = {k: self.number(v) for k, v in definition.get("constants", {}).items()}
        if "values" in definition:
            valid = [self.number(value) for value in definition["values"]]
            ends = [min(valid), max(valid)]
            self.condition = " || ".join(f"number == {value}" for value in valid)
        elif len(definition.get("range", [])) == 2:
            lowest, highest = map(self.number, definition["range"])
            valid = range(lowest, highest + 1)
            ends = [lowest, highest]
            self.condition = f"number >= {lowest} && number <= {highest}"
        else:
            type_.fail("needs 'range: [lowest, highest]' or 'values'")
        numbers = [*ends, *self.constants.values()]
        if not all(self.fits(number) for number in numbers):
            type_.fail(f"its numbers do not all fit a {self.number_type()}")
        default = definition.get("default", str(valid[0]))
        self.default = (
            self.constants[default] if default in self.constants else self.number(default)
        )
        if self.default not in valid:
            type_.fail(f"the default {self.default} is out of range")
        self.message = string_literal(definition.get("message", f"{type_.short_name} out of range"))


class Class(Declared):
    """An entity, a machine or a composite value."""

    class_of = staticmethod(class_of)

    @property
    def is_entity(self):
        return self.type.kind == "entity"

    @property
    def is_abstract(self):
        return self.definition.get("abstract") == "true"

    @cached_property
    def base(self):
        if "base" not in self.definition:
            return None
        base = self.type.resolve(self.definition["base"])
        if base.kind != self.type.kind or base is self.type:
            self.type.fail(f"cannot derive from the {base.kind} {base.name}")
        return class_of(base)

    @property
    def base_name(self):
        roots = {"entity": "Zyl::Entity", "machine": "Zyl::PtrInterface", "value": "Zyl::Composite"}
        return self.base.type.cpp if self.base else roots[self.type.kind]

    # Attributes and arguments.

    @cached_property
    def attributes(self):
        definitions = self.definition.get("attributes") or {}
        if not isinstance(definitions, dict):
            self.type.fail("'attributes' maps names to definitions")
        if self.is_entity and "name" in definitions:
            self.type.fail("every entity has a 'name' already")
        return [make_attribute(self, name, definition) for name, definition in definitions.items()]

    @cached_property
    def visible_attributes(self):
        visible = dict(self.base.visible_attributes) if self.base else {}
        if self.is_entity and not self.base:
            visible["name"] = EntityName(self, "name", "value", {"value": "Zyl::Name"})
        return visible | {attribute.name: attribute for attribute in self.attributes}

    def attribute(self, name, fail):
        return self.visible_attributes.get(name) or fail(
            f"{self.type.name} has no attribute '{name}'"
        )

    def path(self, text, fail):
        """The two attributes of `input.field`."""
        holder, _, field = text.partition(".")
        holder = self.attribute(holder, fail)
        return holder, class_of(holder.type).attribute(field, fail)

    @cached_property
    def argument_names(self):
        if "arguments" in self.definition:
            return as_list(self.definition["arguments"])
        if self.type.kind == "value":
            return [attribute.name for attribute in self.attributes if attribute.can_be_argument]
        return self.base.argument_names if self.base else ["name"] if self.is_entity else []

    @cached_property
    def arguments(self):
        arguments = [self.attribute(name, self.type.fail) for name in self.argument_names]
        for argument in arguments:
            inherited = argument.owner is not self and argument.name != "name"
            if not argument.can_be_argument or (
                inherited and argument.name not in self.base.argument_names
            ):
                self.type.fail(f"'{argument.name}' cannot be an argument")
        return arguments

    @property
    def parameters(self):
        return [argument.parameter(argument.name) for argument in self.arguments]

    @cached_property
    def identified(self):
        """The names that have an attribute id, in the order of their ids."""
        operations = dict.fromkeys(function.name for function in self.declared("operations"))
        return [*(attribute.name for attribute in self.attributes), *operations]

    @property
    def first_id(self):
        return self.base.first_id + len(self.base.identified) if self.base else FIRST_ATTRIBUTE_ID

    def attribute_id(self, name):
        return self.first_id + self.identified.index(name)

    # Construction.

    def base_argument(self, name):
        if name in self.argument_names:
            return name
        if name != "name" or not self.is_entity:
            self.type.fail(f"the arguments lack '{name}', which {self.base.type.name} needs")
        named_after = [a for a in self.arguments[:1] if not a.type.is_object]
        return f"Zyl::text({named_after[0].name})" if named_after else "Zyl::Name()"

    @property
    def initializers(self):
        needed = self.base.argument_names if self.base else ["name"] if self.is_entity else []
        stored = [a for a in self.attributes if a in self.arguments and not a.reactor]
        return [
            f"{self.base_name}({', '.join(map(self.base_argument, needed))})",
            *(f"{attribute.storage}({attribute.name})" for attribute in stored),
        ]

    @property
    def watches(self):
        return [attribute for attribute in self.attributes if attribute.reactor]

    def creator(self):
        name = self.type.short_name
        body = [a.require_present(a.name) for a in self.arguments if a.flag("required")]
        body += [f"const Zyl::Ptr<{name}> zylNew(new {name}({names(self.parameters)}));"]
        body += ["zylNew->start();", "return zylNew;"]
        return Function(
            f"Zyl::Ptr<{self.type.cpp}>", f"{name}Is", self.parameters, body, prefix="static "
        )

    @property
    def factory(self):
        if not self.type.is_object or self.is_abstract or self.type.outer:
            return None
        name = f"{self.type.namespace}::{lower_first(self.type.short_name)}Factory"
        body = [f"return {self.type.cpp}::{self.type.short_name}Is({names(self.parameters)});"]
        return Function(f"Zyl::Ptr<{self.type.cpp}>", name, self.parameters, body, access="creates")

    # Member functions.

    @cached_property
    def written(self):
        """The functions that people write."""
        operations, helpers = self.declared("operations"), self.declared("helpers")
        for operation in operations:
            operation.access = (
                "reads" if operation.const or "static" in operation.prefix else "writes"
            )
        for helper in helpers:
            helper.private = True
        return operations + self.declared("methods") + helpers

    def handler_arities(self, name):
        arities = {len(function.parameters) for function in self.written if function.name == name}
        for attribute in self.attributes:
            if "follows" in attribute.definition and name == f"follow{attribute.Name}":
                arities |= {0, 1} if attribute.key else {0}
        return arities | (self.base.handler_arities(name) if self.base else set())

    def handler_call(self, name, with_key, fail):
        arities = self.handler_arities(name)
        if with_key and 1 in arities:
            return f"{name}(key)"
        if 0 not in arities:
            fail(f"no handler {name}({'key' if with_key else ''}) is declared")
        return f"{name}()"

    def overrides(self):
        """The steps of Zyl::PtrInterface that this type has a share in."""

        def override(name, steps, parameters=(), base_first=True):
            if steps:
                inherited = [f"{self.base_name}::{name}({names(parameters)});"]
                body = inherited + steps if base_first else steps + inherited
                yield Function("void", name, list(parameters), body, suffix=" override")

        def handlers(section):
            listed = as_list(self.definition.get(section))
            return [f"{self.handler_call(name, False, self.type.fail)};" for name in listed]

        yield from override("onStart", handlers("start"))
        yield from override("onStop", handlers("stop"), base_first=False)
        removals = [attribute.removal() for attribute in self.attributes if attribute.removal()]
        yield from override("removeChildren", removals, base_first=False)
        for flag, name in FORWARDERS.items():
            steps = [a.forward(flag) for a in self.attributes if flag in a.forwarded_flags()]
            yield from override(name, steps, [Parameter("bool", "flag")])

    @cached_property
    def functions(self):
        functions = [self.creator()] if self.type.is_object and not self.is_abstract else []
        for attribute in self.attributes:
            functions += [*attribute.functions(), *attribute.notifiers()]
        return functions + self.written

    @property
    def data(self):
        members = [
            text.rstrip().rstrip(";") + ";" for text in as_list(self.definition.get("members"))
        ]
        generated = [line for attribute in self.attributes for line in attribute.data()]
        return generated + [self.type.file.qualify(member, self.type.name) for member in members]

    @property
    def fields(self):
        return [attribute for attribute in self.attributes if attribute.data()]


class EntityName(Scalar):
    """The name that Zyl::Entity keeps, as an argument or a key."""

    is_fixed = True
