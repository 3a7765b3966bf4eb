/*
 * Generates each widget's FArguments struct from macros and runs the expression that builds a
 * widget from it. SNew puts a TDecl on the left of <<= and a fresh FArguments on the right; since
 * <<= binds more loosely than ".", "+" and "[ ]", the whole chain fills the arguments before the
 * operator runs. The operator then initialises, constructs and returns the widget. Widgets nested
 * in the chain are therefore complete before the outer widget's Construct starts.
 */
#pragma once

#include "CoreMinimal.h"
#include "Layout/Visibility.h"
#include "SlotBase.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SWidget.h"

#include <tuple>
#include <type_traits>
#include <utility>

/**
 * The declarative syntax: SNew(T, extra...) and SAssignNew(Ptr, T, extra...) followed by the argument chain
 * ".Name(value)", slots "+ T::Slot()" and content "[ child ]". The widget is made first, given its type name and
 * the common arguments (Visibility, IsEnabled, ToolTipText), then Construct(Args, extra...) runs with a shared
 * reference to it already in place, so SharedThis and AsShared work inside Construct.
 */

// The setter forms of one attribute: a value or attribute, a const getter of a shared object (".X(this, &T::Get)"),
// _Lambda, _Static and _Raw. ReturnExpression is what each setter returns.
#define STANDIN_SLATE_ATTRIBUTE_SETTERS(AttrType, AttrName, ReturnExpression) \
	WidgetArgsType& AttrName(const TAttribute<AttrType>& InAttribute) \
	{ \
		_##AttrName = InAttribute; \
		return ReturnExpression; \
	} \
	template <typename StandinObjectType, typename StandinMethodType, typename... StandinVarTypes, std::enable_if_t<std::is_member_function_pointer<StandinMethodType>::value, int> = 0> \
	WidgetArgsType& AttrName(StandinObjectType InUserObject, StandinMethodType InFunc, StandinVarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateSP(InUserObject, InFunc, Vars...)); \
		return ReturnExpression; \
	} \
	template <typename StandinFunctorType, typename... StandinVarTypes> \
	WidgetArgsType& AttrName##_Lambda(StandinFunctorType&& InFunctor, StandinVarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateLambda(std::forward<StandinFunctorType>(InFunctor), Vars...)); \
		return ReturnExpression; \
	} \
	template <typename StandinFuncType, typename... StandinVarTypes> \
	WidgetArgsType& AttrName##_Static(StandinFuncType InFunc, StandinVarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateStatic(InFunc, Vars...)); \
		return ReturnExpression; \
	} \
	template <typename StandinObjectType, typename StandinMethodType, typename... StandinVarTypes> \
	WidgetArgsType& AttrName##_Raw(StandinObjectType* InUserObject, StandinMethodType InFunc, StandinVarTypes... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateRaw(InUserObject, InFunc, Vars...)); \
		return ReturnExpression; \
	}

/** The arguments every widget takes. */
template <typename WidgetType>
struct TSlateBaseNamedArgs
{
	// Names the derived struct, as FArguments inherits from this template; the setters cast to it.
	typedef typename WidgetType::FArguments WidgetArgsType;

	// Visibility and IsEnabled start with values, so a chain that names neither gives a visible,
	// enabled widget; the tooltip attribute stays default constructed.
	TSlateBaseNamedArgs()
		: _Visibility(EVisibility::Visible)
		, _IsEnabled(true)
	{
	}

	TAttribute<FText> _ToolTipText;
	TAttribute<EVisibility> _Visibility;
	TAttribute<bool> _IsEnabled;

	// The cast returns the derived arguments; returning the base here would stop the chain from
	// continuing with the widget's own setters.
	STANDIN_SLATE_ATTRIBUTE_SETTERS(FText, ToolTipText, static_cast<WidgetArgsType&>(*this))
	STANDIN_SLATE_ATTRIBUTE_SETTERS(EVisibility, Visibility, static_cast<WidgetArgsType&>(*this))
	STANDIN_SLATE_ATTRIBUTE_SETTERS(bool, IsEnabled, static_cast<WidgetArgsType&>(*this))
};

/** A named slot's accessor: ".BodyContent()[ child ]". */
template <typename DeclarationType>
struct NamedSlotProperty
{
	// Keeps references into the arguments object, so the accessor must be used within the same
	// expression and not stored.
	NamedSlotProperty(DeclarationType& InOwnerDeclaration, TSharedRef<SWidget>& InSlotContent)
		: OwnerDeclaration(InOwnerDeclaration)
		, SlotContent(InSlotContent)
	{
	}

	DeclarationType& operator[](const TSharedRef<SWidget>& InChild)
	{
		// Writes straight through to the field in the arguments, then hands the arguments back so
		// the chain can go on.
		SlotContent = InChild;
		return OwnerDeclaration;
	}

	DeclarationType& OwnerDeclaration;
	TSharedRef<SWidget>& SlotContent;
};

/** A slot argument's content: the shared empty widget until a child is given. */
struct FStandinSlotContent
{
	// A shared reference cannot be null, so the field needs a real widget from the start.
	TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
};

// Stops after "FArguments()" so that the widget can add its own initialiser list and must supply
// the constructor body. The typedef is repeated because the setter macros use the name
// unqualified, which would not be found in a dependent base when the widget is a template.
#define SLATE_BEGIN_ARGS(WidgetType) \
public: \
	struct FArguments : public TSlateBaseNamedArgs<WidgetType> \
	{ \
		typedef FArguments WidgetArgsType; \
		FArguments()

// Closes only the struct; the "public:" from SLATE_BEGIN_ARGS stays in force for what follows in
// the widget class.
#define SLATE_END_ARGS() \
	};

// A fixed value, with no getter forms. The field has no initialiser, so a built-in type such as
// bool or float needs its default in the FArguments initialiser list.
#define SLATE_ARGUMENT(ArgType, ArgName) \
	ArgType _##ArgName; \
	WidgetArgsType& ArgName(ArgType InArg) \
	{ \
		_##ArgName = InArg; \
		return *this; \
	}

// Unlike SLATE_ARGUMENT, this also accepts getters. It can return *this directly because it
// expands inside FArguments itself.
#define SLATE_ATTRIBUTE(AttrType, AttrName) \
	TAttribute<AttrType> _##AttrName; \
	STANDIN_SLATE_ATTRIBUTE_SETTERS(AttrType, AttrName, *this)

// Each form replaces the delegate set before it. Extra values travel as payload: ".Name(this,
// &T::Handle, 3)" binds through CreateSP with 3 stored. The member function pointer check keeps
// that overload from accepting other kinds of callable.
#define SLATE_EVENT(DelegateName, EventName) \
	DelegateName _##EventName; \
	WidgetArgsType& EventName(const DelegateName& InDelegate) \
	{ \
		_##EventName = InDelegate; \
		return *this; \
	} \
	template <typename StandinObjectType, typename StandinMethodType, typename... StandinVarTypes, std::enable_if_t<std::is_member_function_pointer<StandinMethodType>::value, int> = 0> \
	WidgetArgsType& EventName(StandinObjectType InUserObject, StandinMethodType InFunc, StandinVarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateSP(InUserObject, InFunc, Vars...); \
		return *this; \
	} \
	template <typename StandinFunctorType, typename... StandinVarTypes> \
	WidgetArgsType& EventName##_Lambda(StandinFunctorType&& InFunctor, StandinVarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateLambda(std::forward<StandinFunctorType>(InFunctor), Vars...); \
		return *this; \
	} \
	template <typename StandinFuncType, typename... StandinVarTypes> \
	WidgetArgsType& EventName##_Static(StandinFuncType InFunc, StandinVarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateStatic(InFunc, Vars...); \
		return *this; \
	} \
	template <typename StandinObjectType, typename StandinMethodType, typename... StandinVarTypes> \
	WidgetArgsType& EventName##_Raw(StandinObjectType* InUserObject, StandinMethodType InFunc, StandinVarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateRaw(InUserObject, InFunc, Vars...); \
		return *this; \
	} \
	template <typename StandinObjectType, typename StandinMethodType, typename... StandinVarTypes> \
	WidgetArgsType& EventName##_UObject(StandinObjectType* InUserObject, StandinMethodType InFunc, StandinVarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateUObject(InUserObject, InFunc, Vars...); \
		return *this; \
	}

// The accessor may name the field declared after it, since member function bodies are compiled
// with the whole struct known.
#define SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	NamedSlotProperty<DeclarationType> SlotName() \
	{ \
		return NamedSlotProperty<DeclarationType>(*this, _##SlotName.Widget); \
	} \
	FStandinSlotContent _##SlotName;

// "[ child ]" and ".SlotName()[ child ]" write the same field, so the later one wins. An arguments
// struct can have just one default slot, as a second would declare the same operator again.
#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName) \
	SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return *this; \
	}

/** "+ T::Slot()" on the arguments: the arguments take ownership of the new slot. */
#define SLATE_SUPPORTS_SLOT(SlotType) \
	TArray<TSharedPtr<SlotType>> Slots; \
	WidgetArgsType& operator+(SlotType& SlotToAdd) \
	{ \
		Slots.Add(TSharedPtr<SlotType>(&SlotToAdd)); \
		return *this; \
	}

namespace StandinSlateDeclarative
{
	/** Holds a new widget and the extra Construct arguments until the argument chain is applied with <<=. */
	template <typename WidgetType, typename... RequiredArgTypes>
	class TDecl
	{
	public:
		TDecl(const TCHAR* InTypeName, RequiredArgTypes&&... InRequiredArgs)
			: TypeName(InTypeName)
			, Widget(new WidgetType())
			, RequiredArgs(std::forward<RequiredArgTypes>(InRequiredArgs)...)
		{
		}

		/** SAssignNew: also stores the new widget in OutVarToInit. */
		template <typename ExposeAsWidgetType>
		TDecl&& Expose(TSharedPtr<ExposeAsWidgetType>& OutVarToInit) &&
		{
			// Only records where to store the widget; the assignment waits for <<=, so Construct
			// cannot rely on this variable yet.
			ExposedSetter = [&OutVarToInit](const TSharedRef<WidgetType>& Made) { OutVarToInit = Made; };
			return std::move(*this);
		}

		template <typename ExposeAsWidgetType>
		TDecl&& Expose(TSharedRef<ExposeAsWidgetType>& OutVarToInit) &&
		{
			ExposedSetter = [&OutVarToInit](const TSharedRef<WidgetType>& Made) { OutVarToInit = Made; };
			return std::move(*this);
		}

		// Callable only on a temporary, because it moves the extra arguments out and so can run
		// just once.
		TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& InArgs) &&
		{
			Widget->SWidgetConstruct(FName(TypeName), InArgs._ToolTipText, InArgs._Visibility, InArgs._IsEnabled);
			// Unpacks the tuple into separate Construct parameters, keeping lvalues as references
			// and passing temporaries as movable values.
			std::apply([this, &InArgs](auto&&... Extra) { Widget->Construct(InArgs, std::forward<decltype(Extra)>(Extra)...); }, std::move(RequiredArgs));
			// Must follow Construct, which is where the widget takes in its children.
			Widget->AssignParentToChildren();
			// Empty for a plain SNew, since only Expose fills it.
			if (ExposedSetter)
			{
				ExposedSetter(Widget);
			}
			return Widget;
		}

	private:
		const TCHAR* TypeName;
		TSharedRef<WidgetType> Widget;
		// Element types are as deduced by MakeTDecl: an int variable is held as int&, the literal
		// 5 as an int.
		std::tuple<RequiredArgTypes...> RequiredArgs;
		TFunction<void(const TSharedRef<WidgetType>&)> ExposedSetter;
	};

	// Callers name only WidgetType; the extra types are deduced, which is what lets && bind to
	// both variables and temporaries.
	template <typename WidgetType, typename... RequiredArgTypes>
	TDecl<WidgetType, RequiredArgTypes...> MakeTDecl(const TCHAR* InTypeName, RequiredArgTypes&&... InRequiredArgs)
	{
		return TDecl<WidgetType, RequiredArgTypes...>(InTypeName, std::forward<RequiredArgTypes>(InRequiredArgs)...);
	}
}

// The ## drops the comma when there are no extra arguments. The type name is the text as written,
// so SNew(STableRow<X>) records "STableRow<X>"; a type with a bare comma between template
// arguments would be split by the preprocessor.
#define SNew(WidgetType, ...) \
	::StandinSlateDeclarative::MakeTDecl<WidgetType>(TEXT(#WidgetType), ##__VA_ARGS__) <<= typename WidgetType::FArguments()

// ExposeAs must be an existing shared pointer or reference variable whose type can take the new
// widget.
#define SAssignNew(ExposeAs, WidgetType, ...) \
	::StandinSlateDeclarative::MakeTDecl<WidgetType>(TEXT(#WidgetType), ##__VA_ARGS__).Expose(ExposeAs) <<= typename WidgetType::FArguments()
