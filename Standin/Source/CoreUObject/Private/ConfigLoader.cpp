/*
 * Overlays an object's config properties with values read from ini files. LoadConfig works out the
 * section name and hands two files in turn to ApplyFile, which walks the lines, keeps those under
 * the wanted section and passes each known key to SetProperty. SetProperty converts the text and
 * writes it straight into the object's member. Later writes replace earlier ones, so the last
 * matching line of the last file wins, and a property that no line names keeps the value it had.
 */
#include "ConfigLoader.h"
#include "Misc/CString.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace StandinObjectPrivate
{
	namespace
	{
		/** Splits at CR, LF or CR LF, keeping empty lines out. */
		TArray<FString> SplitLines(const FString& Text)
		{
			TArray<FString> Lines;
			FString Current;
			for (int32 Index = 0; Index < Text.Len(); ++Index)
			{
				const TCHAR Char = Text[Index];
				if (Char == TCHAR('\r') || Char == TCHAR('\n'))
				{
					// At the LF of a CR LF pair Current is already empty, so the pair counts as
					// one break: "a\r\n\r\nb" gives "a" and "b".
					if (!Current.IsEmpty())
					{
						Lines.Add(Current);
						Current.Empty();
					}
					continue;
				}
				Current.AppendChar(Char);
			}
			// The last line may end without a line break.
			if (!Current.IsEmpty())
			{
				Lines.Add(Current);
			}
			return Lines;
		}

		/** A value wrapped in double quotes loses them; inside, \" becomes " and \\ becomes \. */
		FString Unquote(const FString& Value)
		{
			// The length test stops a lone quote from counting as both the opening and the closing
			// one.
			if (Value.Len() < 2 || Value[0] != TCHAR('"') || Value[Value.Len() - 1] != TCHAR('"'))
			{
				return Value;
			}
			FString Result;
			const int32 End = Value.Len() - 1;
			for (int32 Index = 1; Index < End; ++Index)
			{
				const TCHAR Char = Value[Index];
				// The bound on Index + 1 keeps the closing quote out of an escape. Other
				// backslashes stay as they are: "C:\Temp\\x" in quotes becomes C:\Temp\x.
				if (Char == TCHAR('\\') && Index + 1 < End && (Value[Index + 1] == TCHAR('"') || Value[Index + 1] == TCHAR('\\')))
				{
					Result.AppendChar(Value[Index + 1]);
					++Index;
					continue;
				}
				Result.AppendChar(Char);
			}
			return Result;
		}

		/** "True", "Yes", "On", "1" and "False", "No", "Off", "0", ignoring case; anything else keeps the default. */
		bool ParseBool(const FString& Value, bool& OutValue)
		{
			static const TCHAR* const TrueWords[] = { TEXT("True"), TEXT("Yes"), TEXT("On"), TEXT("1") };
			static const TCHAR* const FalseWords[] = { TEXT("False"), TEXT("No"), TEXT("Off"), TEXT("0") };
			for (const TCHAR* Word : TrueWords)
			{
				if (Value.Equals(Word, ESearchCase::IgnoreCase))
				{
					OutValue = true;
					return true;
				}
			}
			for (const TCHAR* Word : FalseWords)
			{
				if (Value.Equals(Word, ESearchCase::IgnoreCase))
				{
					OutValue = false;
					return true;
				}
			}
			return false;
		}

		void SetProperty(UObject* Object, const StandinReflection::FConfigProperty& Property, const FString& Value)
		{
			// The casts below rely on Property.Type naming the member's real type.
			void* const Address = Property.GetAddress(Object);
			switch (Property.Type)
			{
			case StandinReflection::EConfigPropertyType::String:
				*static_cast<FString*>(Address) = Value;
				break;
			case StandinReflection::EConfigPropertyType::Bool:
				// ParseBool writes nothing for an unknown word, so the earlier value stays
				// although the result is ignored.
				ParseBool(Value, *static_cast<bool*>(Address));
				break;
			// Numbers have no such fallback: whatever the conversion returns replaces the earlier
			// value.
			case StandinReflection::EConfigPropertyType::Int32:
				*static_cast<int32*>(Address) = FCString::Atoi(*Value);
				break;
			case StandinReflection::EConfigPropertyType::Float:
				*static_cast<float*>(Address) = FCString::Atof(*Value);
				break;
			}
		}

		void ApplyFile(UObject* Object, const StandinReflection::FClassInfo& Info, const FString& SectionName, const FString& FileName)
		{
			FString Text;
			// Each file is optional; one that cannot be loaded changes nothing.
			if (!FFileHelper::LoadFileToString(Text, *FileName))
			{
				return;
			}
			bool bInSection = false;
			for (FString Line : SplitLines(Text))
			{
				Line = Line.TrimStartAndEnd();
				if (Line.IsEmpty() || Line[0] == TCHAR(';'))
				{
					continue;
				}
				// Any line starting with a bracket sets bInSection anew, so a header without its
				// closing bracket also ends the current section.
				if (Line[0] == TCHAR('['))
				{
					// A section may occur several times in a file; every occurrence counts.
					bInSection = Line.Len() >= 2 && Line[Line.Len() - 1] == TCHAR(']') && Line.Mid(1, Line.Len() - 2).Equals(SectionName, ESearchCase::IgnoreCase);
					continue;
				}
				if (!bInSection)
				{
					continue;
				}
				int32 EqualsIndex = INDEX_NONE;
				// The split is at the first equals sign, so "Url=a=b" gives the key "Url" and the
				// value "a=b".
				if (!Line.FindChar(TCHAR('='), EqualsIndex))
				{
					continue;
				}
				const FString Key = Line.Left(EqualsIndex).TrimStartAndEnd();
				if (Key.IsEmpty())
				{
					continue;
				}
				// Array operators: no config property is an array, so these lines are not for us.
				const TCHAR First = Key[0];
				if (First == TCHAR('+') || First == TCHAR('-') || First == TCHAR('.') || First == TCHAR('!'))
				{
					continue;
				}
				// Trimming comes before unquoting, so blanks inside the quotes survive.
				const FString Value = Unquote(Line.Mid(EqualsIndex + 1).TrimStartAndEnd());
				for (int32 PropertyIndex = 0; PropertyIndex < Info.NumProperties; ++PropertyIndex)
				{
					const StandinReflection::FConfigProperty& Property = Info.Properties[PropertyIndex];
					if (Key.Equals(Property.Name, ESearchCase::IgnoreCase))
					{
						SetProperty(Object, Property, Value);
						break;
					}
				}
			}
		}
	}

	void LoadConfig(UObject* Object, const StandinReflection::FClassInfo& Info)
	{
		if (Info.ConfigName == nullptr || Info.ConfigName[0] == 0 || Info.NumProperties == 0)
		{
			return;
		}
		// GoogleTest programs open no project: the constructor's defaults stand.
		if (FPaths::GetProjectFilePath().IsEmpty())
		{
			return;
		}
		const FString ConfigName(Info.ConfigName);
		// The script package and class name joined by a dot, in the form "/Script/Module.Class".
		const FString SectionName = FString(Info.ScriptPackage) + TEXT(".") + Info.ClassName;
		// The project's defaults first, then the per-user copy the editor's settings page saves on Windows.
		ApplyFile(Object, Info, SectionName, FPaths::ProjectConfigDir() / (FString(TEXT("Default")) + ConfigName + TEXT(".ini")));
		ApplyFile(Object, Info, SectionName, FPaths::ProjectSavedDir() / TEXT("Config/Windows") / (ConfigName + TEXT(".ini")));
	}
}
