"""Renders each definition file, and works out from the C++ what it must include."""

import re
from graphlib import CycleError, TopologicalSorter
from pathlib import Path

import jinja2

from .classes import class_of
from .definitions import DefinitionError, as_list

QUALIFIED_NAME = re.compile(r"(?<!\w)::(\w+(?:::\w+)*)")

TEMPLATES = jinja2.Environment(
    loader=jinja2.FileSystemLoader(Path(__file__).with_name("templates")),
    undefined=jinja2.StrictUndefined,
    trim_blocks=True,
    lstrip_blocks=True,
    keep_trailing_newline=True,
)


def nested_in(type_):
    return [inner for inner in type_.file.types if inner.outer is type_]


TEMPLATES.globals |= {"class_of": class_of, "nested_in": nested_in}


def render(project):
    """Returns the text of every generated file by its name."""
    generated, includes = {}, {}
    for file in project.files:
        unit = Unit(file)
        generated[f"{file.stem}.h"] = unit.header
        generated[f"{file.stem}.cpp"] = unit.source
        includes[f"{file.stem}.h"] = unit.header_includes
    in_order(includes, "these headers need each other's values")
    return generated


def in_order(needs, complaint):
    try:
        return list(TopologicalSorter(needs).static_order())
    except CycleError as cycle:
        chain = " -> ".join(getattr(node, "name", node) for node in cycle.args[1])
        raise DefinitionError(f"{complaint}: {chain}") from None


def standalone(type_):
    """The type whose definition holds this one: only objects are defined outside their outer."""
    return standalone(type_.outer) if type_.outer and not type_.is_object else type_


class Unit:
    """The header and the source of one definition file."""

    def __init__(self, file):
        self.file = file
        self.types = [type_ for type_ in file.types if type_.is_generated]
        self.functions = [file.function(text, None, file.fail) for text in file.functions]
        for function in self.functions:
            function.access = "creates"
        declare = TEMPLATES.get_template("declarations.j2").module.declare
        self.declarations = {t: str(declare(t)) for t in self.types if standalone(t) is t}

        mentioned = self.mentioned(
            *self.declarations.values(), *(f.declaration for f in self.functions)
        )
        complete = set().union(*map(self.needed_complete, self.declarations))
        complete |= {type_ for type_ in mentioned if not type_.is_object}
        self.header_includes = self.includes(complete)
        self.header = self.render_header(mentioned)
        self.source = self.render_source()

    def mentioned(self, *texts):
        found = set()
        for name in set(QUALIFIED_NAME.findall("\n".join(texts))):
            while name:
                found.add(self.file.project.types.get(name))
                name = name.rpartition("::")[0]
        return {type_ for type_ in found if type_ and type_.file}

    def needed_complete(self, type_):
        """The definitions that must come before this one. A mere reference needs none."""
        mentioned = self.mentioned(self.declarations[type_])
        needed = {other.outer if other.is_object else other for other in mentioned} | {type_.outer}
        if type_.is_object:
            made = class_of(type_)
            needed |= {watch.type for watch in made.watches} | {made.base and made.base.type}
        return {standalone(other) for other in needed if other} - {type_}

    def includes(self, types):
        return sorted({type_.header for type_ in types} - {f"{self.file.stem}.h"})

    def render_header(self, mentioned):
        needs = {
            type_: sorted(
                self.needed_complete(type_) & self.declarations.keys(), key=self.types.index
            )
            for type_ in self.declarations
        }
        order = in_order(needs, f"{self.file.path}: these types need each other")
        referred = [type_ for type_ in mentioned if type_.is_object and not type_.outer]
        extra = {name for type_ in self.types for name in as_list(type_.definition.get("includes"))}
        return TEMPLATES.get_template("header.j2").render(
            unit=self,
            includes=self.header_includes + sorted(extra),
            referred=sorted(referred, key=lambda type_: type_.name),
            order=order,
        )

    def render_source(self):
        body = TEMPLATES.get_template("source.j2").render(unit=self)
        scalars = [type_ for type_ in self.file.types if type_.kind == "scalar"]
        headers = [f"{self.file.stem}.h", "zyl/Attributes.h", "zyl/Generic.h"]
        headers += self.includes({*self.mentioned(self.header, body), *scalars})
        includes = "".join(f'#include "{header}"\n' for header in headers)
        return f"// Generated from {self.file.path.name}.\n{includes}{body}"
