"""The forms of a single attribute. Each class yields the data and the functions of its form."""

from .cpp import Function, Parameter, block, names, upper_first
from .definitions import as_list

COMMON_KEYS = {"doc", "changed"}
ARGUMENT_KEYS = {"mutable", "required"}


def same_type(a, b):
    return a is b or bool(a and b and a.kind == b.kind == "text")


class Attribute:
    """One attribute `x` of the class `owner`."""

    keys = set()
    key = None  # The key's type, for a collection.
    reactor = None
    can_be_argument = False
    notifies = True

    def __init__(self, owner, name, form, definition):
        self.owner, self.name, self.definition = owner, name, definition
        self.Name = upper_first(name)
        self.storage = f"{name}_"
        for key in definition.keys() - self.keys - COMMON_KEYS - {form}:
            self.fail(f"takes no '{key}'")
        self.read_only = definition[form].endswith(" const")
        self.type = owner.type.resolve(definition[form].removesuffix(" const"))
        if self.type.is_object != (form not in ("value", "constant", "queue")):
            self.fail(f"the {self.type.kind} {self.type.name} cannot be held as '{form}'")
        self.pointee = f"const {self.type.cpp}" if self.read_only else self.type.cpp

    def fail(self, reason):
        self.owner.type.fail(f"attribute '{self.name}': {reason}")

    def flag(self, key):
        return self.definition.get(key) == "true"

    @property
    def element(self):
        """What the reader returns."""
        return f"Zyl::Ptr<{self.pointee}>" if self.type.is_object else self.type.cpp

    def parameter(self, name):
        passed = f"const {self.element}&" if self.type.is_object else self.type.parameter_type
        return Parameter(passed, name)

    @property
    def default(self):
        if "default" not in self.definition:
            return ""
        return self.type.literal(self.definition["default"], self.fail)

    @property
    def is_fixed(self):
        """A value's fields can always be written: it is nobody's identity."""
        is_argument = self.owner.type.is_object and self.name in self.owner.argument_names
        return is_argument and not self.flag("mutable")

    def require_present(self, variable):
        return f'Zyl::requirePresent({variable}, zylTypeName, "{self.name}");'

    def notify(self, key=""):
        return [f"{self.name}Notify({key});"] if self.owner.type.is_object else []

    def reader(self, expression, **options):
        options = {"const": True, "inline": True, "access": "reads"} | options
        return Function(self.element, self.name, [], [f"return {expression};"], **options)

    def mutator(self, result, suffix, parameters, body, access="writes"):
        return Function(result, self.name + suffix, parameters, body, access=access)

    # What a form contributes to its class.

    def aliases(self):
        return []

    def data(self):
        return [f"{self.element} {self.storage}{{{self.default}}};"]

    def functions(self):
        raise NotImplementedError

    def forwarded_flags(self):
        """The flags of Zyl::PtrInterface that the owner passes on to what it holds here."""
        return []

    def forward(self, flag):
        return f"Zyl::forward({self.storage}, &PtrInterface::{flag}, flag);"

    def removal(self):
        """The statement that the owner's teardown runs."""
        return None

    def callbacks(self):
        """The callbacks of an entity's watchers, as name and parameters."""
        return [(f"on{self.Name}", [])] if self.notifies else []

    def notifiers(self):
        """The owner's own handlers run first, so its watchers find it consistent."""
        if not self.notifies or not self.owner.type.is_object:
            return []
        key = [Parameter(f"[[maybe_unused]] {self.key.cpp}", "key")] if self.key else []
        body = [
            f"{self.owner.handler_call(handler, bool(key), self.fail)};"
            for handler in as_list(self.definition.get("changed"))
        ]
        if self.owner.is_entity:
            body.append(self.tell(f"on{self.Name}({names(key)})"))
        notifiers = [
            Function("void", f"{self.name}Notify", key, body, inline=not body, private=True)
        ]
        if self.owner.is_entity and self.key:
            whole = [self.tell(f"on{self.Name}zylImmediate()"), self.tell(f"on{self.Name}()")]
            notifiers.append(self.mutator("void", "NotifyAll", [], whole))
        return notifiers

    def tell(self, callback):
        identifier = self.owner.attribute_id(self.name)
        return f"tell<NotifieeConst>({identifier}, [&](auto& watcher) {{ watcher.{callback}; }});"


class Scalar(Attribute):
    """A value or a counted reference."""

    keys = ARGUMENT_KEYS | {"default", "counter"}
    can_be_argument = True

    def functions(self):
        yield self.reader(self.storage)
        yield from self.writers()

    def writers(self):
        if self.is_fixed:
            return
        body = [self.require_present("value")] if self.flag("required") else []
        body += [f"if (!Zyl::assign({self.storage}, value)) return;", *self.notify()]
        yield self.mutator("void", "Is", [self.parameter("value")], body)
        if self.flag("counter"):
            increment = [f"{self.name}Is({self.storage} + amount);"]
            yield self.mutator("void", "Inc", [self.parameter("amount")], increment)


class Link(Scalar):
    keys = ARGUMENT_KEYS

    def data(self):
        return [f"Zyl::Link<{self.pointee}> {self.storage};"]

    def functions(self):
        yield self.reader(f"{self.storage}.lock()")
        yield from self.writers()


class Constant(Attribute):
    keys = {"default"}
    notifies = False

    def data(self):
        return []

    def functions(self):
        yield self.reader(self.default or "{}", const=False, prefix="static ")


class Derived(Attribute):
    """A reader of another object's field."""

    keys = {"from"}
    notifies = False

    @property
    def source(self):
        return self.owner.path(self.definition["from"], self.fail)

    def data(self):
        return []

    def functions(self):
        holder, field = self.source
        read = f"{holder.name}() ? {holder.name}()->{field.name}() : {self.element}()"
        yield self.reader(read, inline=False)


class Following(Attribute):
    """An attribute that can be kept equal to one of an input."""

    def followers(self):
        if "follows" not in self.definition:
            return
        holder, field = self.owner.path(self.definition["follows"], self.fail)
        if not same_type(field.key, self.key):
            self.fail(f"is not keyed like {self.definition['follows']}")
        start = [f"const auto input = {holder.name}();", "if (!input) return;"]
        entity = f"input->{field.name}({'key' if self.key else ''})"
        if field.type is not self.watched.type:
            entity = f"Zyl::dynamicCast<{self.watched.pointee}>({entity})"
        for parameters, body in self.follow_steps(entity, field):
            yield Function("void", f"follow{self.Name}", parameters, start + body, private=True)

    def follow_steps(self, entity, field):
        yield [], [f"{self.name}Is({entity});"]


class Watch(Following):
    """An input, held through its reactor."""

    keys = ARGUMENT_KEYS | {"reacts", "repointed", "firstPointing", "follows", "settable"}
    can_be_argument = True

    def __init__(self, *arguments):
        super().__init__(*arguments)
        if self.type.kind != "entity":
            self.fail("only an entity can be watched")
        if self.definition.get("firstPointing", "quiet") != "quiet":
            self.fail("firstPointing can only be 'quiet'")
        self.watched = self
        self.reactor = f"Zyl{self.Name}"
        self.storage = f"zyl{self.Name}_"
        if self.reactor == self.owner.type.short_name:
            self.fail(f"needs another name, or its reactor would be {self.reactor} too")

    @property
    def reactor_base(self):
        notifiee = "NotifieeConst" if self.read_only else "Notifiee"
        return f"Zyl::Reactor<{self.owner.type.short_name}, {self.type.cpp}::{notifiee}>"

    def reactions(self):
        """The callbacks that the reactor overrides."""
        watched = self.owner.class_of(self.type)
        for event, handlers in self.definition.get("reacts", {}).items():
            attribute = watched.attribute(event.removesuffix(".all"), self.fail)
            whole = event.endswith(".all")
            if not attribute.notifies or (whole and not attribute.key):
                self.fail(f"{self.type.name} never tells of '{event}'")
            name, parameters = attribute.callbacks()[whole]
            parameters = [p._replace(type=f"[[maybe_unused]] {p.type}") for p in parameters]
            body = [self.react(handlers, bool(parameters))]
            yield Function("void", name, parameters, body, suffix=" override")

    def react(self, handlers, with_key=False):
        calls = [
            self.owner.handler_call(handler, with_key, self.fail) for handler in as_list(handlers)
        ]
        return f"react({', '.join(f'[&](auto& owner) {{ owner.{call}; }}' for call in calls)});"

    def data(self):
        return [f"{self.reactor} {self.storage}{{this}};"]

    def functions(self):
        access = None if self.is_fixed and not self.flag("settable") else "writes"
        entity = [self.parameter("entity")]
        yield self.reader(f"{self.storage}.notifier()")
        yield Function(
            f"{self.reactor}&", f"zyl{self.Name}", [], [f"return {self.storage};"], inline=True
        )
        yield self.mutator("void", "Is", entity, self.repoint(), access)
        removal = [
            f"const auto entity = {self.name}();",
            f"{self.name}Is(nullptr);",
            "return entity;",
        ]
        yield self.mutator(self.element, "Del", [], removal, access)
        pointing = [f"{self.storage}.notifierIs(entity);"]
        yield Function("void", f"new{self.Name}", entity, pointing, inline=True, private=True)
        yield from self.followers()

    def repoint(self):
        body = [
            "const Zyl::Ptr<PtrInterface> self(this);",
            f"const auto old = {self.name}();",
            "if (old == entity) return;",
            f"new{self.Name}(entity);",
        ]
        if handlers := self.definition.get("repointed"):
            guard = "if (old) " if "firstPointing" in self.definition else ""
            body.append(f"{guard}{self.storage}.{self.react(handlers)}")
        return body + self.notify()

    def forwarded_flags(self):
        return ["hasNotificationActiveIs", "zylDoZombieReactors"]

    def forward(self, flag):
        return f"{self.storage}.{flag}(flag);"


class Child(Attribute):
    """An object that its owner creates, keeps and replaces."""

    keys = {"owner"}

    @property
    def child(self):
        return self.owner.class_of(self.type)

    @property
    def arguments(self):
        """The child's arguments that the mutator takes."""
        owner = self.definition.get("owner")
        if owner and owner not in self.child.argument_names:
            self.fail(f"{self.type.name} has no argument '{owner}'")
        return [argument for argument in self.child.arguments if argument.name != owner]

    @property
    def parameters(self):
        return [argument.parameter(argument.name) for argument in self.arguments]

    @property
    def is_adopted(self):
        return self.owner.is_entity and self.type.kind == "entity"

    def passed(self):
        owner = self.definition.get("owner")
        return ", ".join("this" if name == owner else name for name in self.child.argument_names)

    def factory(self):
        if self.child.is_abstract:
            self.fail(f"{self.type.name} is abstract")
        body = [f"const auto child = {self.type.cpp}::{self.type.short_name}Is({self.passed()});"]
        if self.is_adopted:
            body.append(f"adopt(*child, {self.owner.attribute_id(self.name)});")
        body.append("return child;")
        return Function(self.element, f"new{self.Name}", self.parameters, body, private=True)

    def updates(self):
        return [f"held->{a.name}Is({a.name});" for a in self.arguments if not a.is_fixed]

    def disown(self, variable):
        return [f"disown(*{variable});"] if self.is_adopted else []

    def switch(self, variable, active):
        is_machine = self.type.kind == "machine"
        return [f"{variable}->hasNotificationActiveIs({active});"] if is_machine else []

    def creation(self, store, key=""):
        made = f"const auto child = new{self.Name}({names(self.parameters)});"
        return [made, store, *self.notify(key), *self.switch("child", "true"), "return child;"]

    def readers(self, parameters, expression, inline):
        """The children of a read-only entity are read-only."""
        body = [f"return {expression};"]
        options = {"inline": inline, "access": "reads", "gives_relative": True}
        yield Function(
            self.element, self.name, parameters, body, const=not self.is_adopted, **options
        )
        if self.is_adopted:
            view = f"Zyl::PtrConst<{self.type.cpp}>"
            yield Function(view, self.name, parameters, body, const=True, inline=inline)

    def functions(self):
        yield from self.readers([], self.storage, inline=True)
        same = " && ".join(f"held->{a.name}() == {a.name}" for a in self.arguments if a.is_fixed)
        keep = [*self.updates(), f"if ({same or 'true'}) return held;", *self.disown("held")]
        body = block(f"if (const auto held = {self.storage})", keep)
        body += self.creation(f"{self.storage} = child;")
        yield self.mutator(self.element, "Is", self.parameters, body)
        removal = [
            f"const auto held = std::exchange({self.storage}, nullptr);",
            "if (!held) return held;",
        ]
        removal += [
            *self.disown("held"),
            *self.notify(),
            *self.switch("held", "false"),
            "return held;",
        ]
        yield self.mutator(self.element, "Del", [], removal)
        yield self.factory()

    def forwarded_flags(self):
        forwards = self.type.kind == self.owner.type.kind == "machine"
        return ["hasNotificationActiveIs"] if forwards else []

    def removal(self):
        return f"{self.name}Del();"


class Watcher(Following):
    """A machine that watches one entity for its owner, and is re-pointed instead of replaced."""

    keys = {"follows"}

    @property
    def watched(self):
        arguments = self.owner.class_of(self.type).arguments
        if [type(argument) for argument in arguments] != [Watch, Link]:
            self.fail(f"the arguments of {self.type.name} must be a watch and a link to its owner")
        return arguments[0]

    def factory(self):
        body = [
            f"const auto watcher = {self.type.cpp}::{self.type.short_name}Is(entity, this);",
            "watcher->zylDoZombieReactors(isZombie());",
            "return watcher;",
        ]
        entity = [self.watched.parameter("entity")]
        return Function(self.element, f"new{self.Name}", entity, body, private=True)

    def readers(self, parameters, expression):
        entity = [
            f"const auto held = {expression};",
            f"return held ? held->{self.watched.name}() : nullptr;",
        ]
        options = {"const": True, "access": "reads"}
        yield Function(self.watched.element, self.name, parameters, entity, **options)
        yield Function(
            self.element, f"zyl{self.Name}", parameters, [f"return {expression};"], **options
        )

    def pointing(self, held, store, key=""):
        watch = self.watched.name
        return [
            f"if (const auto held = {held}) {{",
            f"  if (held->{watch}() == entity) return;",
            f"  held->{watch}Is(entity);",
            "} else {",
            f"  {store}",
            "}",
            *self.notify(key),
        ]

    def dropping(self, taken, key=""):
        return [
            f"const auto held = {taken};",
            "if (!held) return nullptr;",
            "held->zylDoZombieReactors(true);",
            *self.notify(key),
            f"return held->{self.watched.name}();",
        ]

    def functions(self):
        yield from self.readers([], self.storage)
        body = [f"if (!entity) return void({self.name}Del());"]
        body += self.pointing(self.storage, f"{self.storage} = new{self.Name}(entity);")
        yield self.mutator("void", "Is", [self.watched.parameter("entity")], body)
        removal = self.dropping(f"std::exchange({self.storage}, nullptr)")
        yield self.mutator(self.watched.element, "Del", [], removal)
        yield self.factory()
        yield from self.followers()

    def forwarded_flags(self):
        return ["hasNotificationActiveIs", "zylDoZombieReactors"]

    def removal(self):
        return f"{self.name}Del();"
